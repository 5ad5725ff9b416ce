#include "GlobalShader.h"

// One map serves every platform: the CPU RHI runs a single shader platform.
FGlobalShaderMap* GetGlobalShaderMap(EShaderPlatform)
{
	return GetGlobalShaderMap(GMaxRHIFeatureLevel);
}
