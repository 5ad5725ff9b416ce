#pragma once
#include "mfapi.h"
