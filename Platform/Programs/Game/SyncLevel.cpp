/*
 * Fills a small render target with one grey level per world tick and, once Flash is called, with
 * white while a tone plays. Flash is static, so it reaches the level through file-level state,
 * which serves one level at a time.
 */
#include "SyncLevel.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Engine/World.h"
#include "RenderTargetWriter.h"
#include "ToneSource.h"
#include "UObject/UObjectGlobals.h"

namespace
{
FSyncLevel* GSyncLevel = nullptr;
bool GFlashing = false;
int32 GToneId = 0;
} // namespace

FSyncLevel::FSyncLevel(UWorld* InWorld) : World(InWorld)
{
	RenderTarget = NewObject<UTextureRenderTarget2D>(World, UTextureRenderTarget2D::StaticClass(), FName(TEXT("SyncRenderTarget")));
	RenderTarget->AddToRoot();
	RenderTarget->InitCustomFormat(320, 180, PF_B8G8R8A8, false);
	TickHandle = World->OnWorldTick.AddLambda([this](UWorld*, float) { Paint(); });
	GSyncLevel = this;
	// The flag outlives a level, so a new one has to start dark.
	GFlashing = false;
}

FSyncLevel::~FSyncLevel()
{
	GSyncLevel = nullptr;
	if (GToneId != 0) UToneSoundLibrary::StopTone(GToneId);
	GToneId = 0;
	if (IsValid(World)) World->OnWorldTick.Remove(TickHandle);
	if (IsValid(RenderTarget)) RenderTarget->RemoveFromRoot();
}

void FSyncLevel::Paint()
{
	const float Level = GFlashing ? 1.f : 0.05f;
	FRenderTargetWriter::EnqueueWrite(RenderTarget, [Level](int32, int32) { return FLinearColor(Level, Level, Level); });
}

bool USyncLevelLibrary::Flash()
{
	if (!GSyncLevel || GFlashing) return false;
	GToneId = UToneSoundLibrary::PlayTone(1000.f, 0.8f, nullptr);
	// An id of 0 means no tone started; the picture then stays dark and Flash may be called again.
	GFlashing = GToneId != 0;
	return GFlashing;
}
