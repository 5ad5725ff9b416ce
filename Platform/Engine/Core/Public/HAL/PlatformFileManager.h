#pragma once
#include "HAL/GenericPlatformFile.h"
