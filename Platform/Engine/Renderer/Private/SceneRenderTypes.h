// What the render thread renders: a copy of a submitted family and its views with everything resolved on the game
// thread (materials to their render proxies), and the per-view buffers the stages pass along.
#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialRenderProxy.h"
#include "RenderParallel.h"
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

// A triangle's attributes over the screen, as planes V(x, y) = V0 + DX (x - X0) + DY (y - Y0) of 1/w and of the
// world position and normal divided by w, so each pixel interpolates them perspective-correctly without
// barycentric weights of its own.
struct FRasterInterpolants
{
	enum { InvW, PosX, PosY, PosZ, NrmX, NrmY, NrmZ, Num };
	float X0 = 0, Y0 = 0;
	float V0[Num], DX[Num], DY[Num];

	float At(int32 K, float DXs, float DYs) const { return V0[K] + DX[K] * DXs + DY[K] * DYs; }
	// World position at a pixel centre.
	FVector3f Position(float PX, float PY) const
	{
		const float DXs = PX - X0, DYs = PY - Y0;
		const float W = 1.0f / At(InvW, DXs, DYs);
		return FVector3f(At(PosX, DXs, DYs) * W, At(PosY, DXs, DYs) * W, At(PosZ, DXs, DYs) * W);
	}
};

// The triangles of one view, set up once on the render thread; the workers then rasterise and fill the G-buffer
// band by band from them. Bins list, per band of BandRows rows, the triangles that touch it, in drawing order.
struct FBasePassInput
{
	static constexpr int32 BandRows = 8;
	TArray<FRasterTriangle> Triangles;
	TArray<FRasterInterpolants> Interpolants;
	TArray<FRasterSection> Sections;
	// Per band: [BinStart[B], BinStart[B + 1]) of BinTriangles; the custom-depth triangles alike.
	TArray<int32> BinStart, BinTriangles, CustomBinStart, CustomBinTriangles;
	FVector ViewOrigin, ViewForward;

	int32 NumBands(int32 Height) const { return (Height + BandRows - 1) / BandRows; }
	static RenderParallel::FRows RowsOfBand(int32 Band) { return RenderParallel::FRows::Band(Band * BandRows, (Band + 1) * BandRows); }
	// Empties the arrays, keeping their memory for the next view.
	void Reset();
};

// Planes of floats over the render size. A pixel's triangle id leads to its material (all of a triangle's surface
// inputs are its section's); the material planes are filled only for the stages that read them as images (buffer
// visualisation, post-process materials) and are empty otherwise, and custom depth and stencil are drawn only for
// those stages too. World positions come back from the device depth
// through ScreenToWorld.
struct FGBuffer
{
	int32 Width = 0, Height = 0;
	TArray<float> DeviceZ, ViewZ, NormalX, NormalY, NormalZ, CustomZ, Stencil;
	TArray<float> BaseR, BaseG, BaseB, Metallic, Roughness, Specular;
	// Custom triangle ids are drawn only in the base pass's bands that have custom-depth triangles, and read there.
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
