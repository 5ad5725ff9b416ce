/*
 * Defines two global settings with their starting values.
 */
#include "CoreGlobals.h"

float GNearClippingPlane = 10.0f;
bool GAreScreenMessagesEnabled = true;
