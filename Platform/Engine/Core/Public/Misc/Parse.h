#pragma once
#include "Misc/CommandLine.h"
