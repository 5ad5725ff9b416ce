/*
 * Defines the global maximum shader platform, initialised to SP_PCD3D_SM5.
 */
#include "RHI.h"

EShaderPlatform GMaxRHIShaderPlatform = SP_PCD3D_SM5;
