#pragma once
#include "shobjidl.h"
