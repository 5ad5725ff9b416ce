#pragma once
#include "mfobjects.h"
