// The engine's common include: core types, strings, containers, pointers, delegates and math.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/UnrealString.h"
#include "Delegates/Delegate.h"
#include "HAL/PlatformTime.h"
#include "Math/MathTypes.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Plane.h"
#include "Math/TransformMatrix.h"
#include "Math/PerspectiveMatrix.h"
#include "Math/BoxSphereBounds.h"
#include "Misc/Optional.h"
#include "Misc/GameTime.h"
#include "Misc/DateTime.h"
#include "Misc/Guid.h"
#include "Misc/Timespan.h"
#include "Templates/Function.h"
#include "Templates/RefCounting.h"
#include "Templates/SharedPointer.h"
#include "Templates/UniquePtr.h"
#include "UObject/NameTypes.h"
#include "CoreGlobals.h"

// An empty placeholder that lets functions declared to return a stat id compile.
struct TStatId
{
};
// Ignores both arguments and brings its own semicolon.
#define RETURN_QUICK_DECLARE_CYCLE_STAT(StatId, Group) return TStatId();
// The profiling macros expand to nothing, so their arguments are not evaluated and need not name
// real stats.
#define QUICK_SCOPE_CYCLE_COUNTER(Stat)
#define SCOPE_CYCLE_COUNTER(Stat)
#define TRACE_CPUPROFILER_EVENT_SCOPE(Name)
// The log category macros declare no object, so Name can't be used as a variable.
#define DECLARE_LOG_CATEGORY_EXTERN(Name, Verbosity, CompileTime)
#define DEFINE_LOG_CATEGORY(Name)
#define DEFINE_LOG_CATEGORY_STATIC(Name, Verbosity, CompileTime)
