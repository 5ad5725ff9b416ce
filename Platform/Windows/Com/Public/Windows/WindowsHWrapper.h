#pragma once
#include "WindowsTypes.h"
#include "Unknwn.h"
