/*
 * Base for threaded work: a subclass must supply Run; the other hooks are optional.
 */
#pragma once

#include "CoreTypes.h"

class FRunnable
{
public:
	virtual ~FRunnable() = default;
	virtual bool Init() { return true; }
	virtual uint32 Run() = 0;
	virtual void Stop() {}
	virtual void Exit() {}
};
