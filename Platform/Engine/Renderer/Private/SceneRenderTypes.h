// What the render thread renders: a copy of a submitted family and its views with everything resolved on the game
// thread (materials to their render proxies), and the per-view buffers the stages pass along.
#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialRenderProxy.h"
#include "SceneView.h"

#include <memory>
#include <vector>

class FRenderTarget;
class FSceneInterface;
class FPrimitiveSceneProxy;

struct FRenderPostMaterial
{
	const FMaterialRenderProxy* Proxy = nullptr;
	float Weight = 0.0f;
	bool bBeforeTonemapping = false;
	int32 Priority = 0;
};

struct FViewSnapshot
{
	FSceneView* View = nullptr;
	FIntRect OutputRect;
	FIntPoint RenderSize;
	TArray<FRenderPostMaterial> Materials;
	// 2 to the power of the exposure bias; bAutoExposure: the eye adapts to the picture on top of it.
	float Exposure = 1.0f;
	bool bAutoExposure = false;
};

struct FFamilySnapshot
{
	std::unique_ptr<FSceneViewFamily> Family;
	std::vector<std::unique_ptr<FSceneView>> ViewCopies;
	TArray<FViewSnapshot> Views;
	const FRenderTarget* Target = nullptr;
	FSceneInterface* Scene = nullptr;
	float ResolutionFraction = 1.0f;
};

// Screen-space triangle of the rasteriser: pixel positions, 1/w and device depth per corner, and the index of the
// primitive section it belongs to.
struct FRasterTriangle
{
	float X[3], Y[3];
	float InvW[3];
	float Z[3];
	int32 Section = 0;
};

// A drawn section: its proxy's material inputs and custom depth, with world-space corner data for the triangles.
struct FRasterSection
{
	const FMaterialRenderData* Material = nullptr;
	bool bCustomDepth = false;
	float Stencil = 0.0f;
};

// Planes of floats over the render size. A pixel's triangle id leads to its material (all of a triangle's surface
// inputs are its section's); the material planes are filled only for the stages that read them as images (buffer
// visualisation, post-process materials) and are empty otherwise. World positions come back from the device depth
// through ScreenToWorld.
struct FGBuffer
{
	int32 Width = 0, Height = 0;
	TArray<float> DeviceZ, ViewZ, NormalX, NormalY, NormalZ, CustomZ, Stencil;
	TArray<float> BaseR, BaseG, BaseB, Metallic, Roughness, Specular;
	TArray<int32> TriangleId, CustomTriangleId;
	// Per triangle of the ids: its section's material inputs (never null).
	TArray<const FMaterialRenderData*> TriangleMaterial;
	// (pixel x, pixel y, device z, 1) to homogeneous world position, pixel centres at +0.5.
	FMatrix ScreenToWorld;
	bool bMaterialPlanes = false;

	void Allocate(int32 InWidth, int32 InHeight, bool bInMaterialPlanes);
	// The world position at pixel centre (PX, PY) of a drawn pixel I.
	FVector3f WorldPosition(float PX, float PY, int32 I) const;
};

struct FColorPlanes
{
	int32 Width = 0, Height = 0;
	TArray<float> R, G, B, A;
	void Allocate(int32 InWidth, int32 InHeight);
};
