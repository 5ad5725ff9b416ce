#include "MediaSource.h"
