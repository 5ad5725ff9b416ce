#pragma once
#include "Containers/Map.h"
