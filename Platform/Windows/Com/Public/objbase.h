#pragma once
#include "Unknwn.h"
