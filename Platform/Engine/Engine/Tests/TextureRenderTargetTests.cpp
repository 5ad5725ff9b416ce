/*
 * Follows a render target through creation, resizing and garbage collection, and compares what the
 * game thread and the render thread see of it. A helper lambda queues a probe on the render thread
 * and waits for it, so each check reads a settled state. The texture references it returns outlive
 * the target, which lets the last check count who still holds the texture.
 */
#include "Engine/TextureRenderTarget2D.h"
#include "LaunchEngineLoop.h"
#include "RenderingThread.h"
#include "TextureResource.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

TEST(TextureRenderTargetTest, ResourcesFollowTheTargetOnBothThreads)
{
	FScopedTestEngine Engine;
	ASSERT_TRUE(GIsThreadedRendering.load());
	UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>();
	EXPECT_EQ(Target->GameThread_GetRenderTargetResource(), nullptr);
	Target->ClearColor = FLinearColor(0.25f, 0.5f, 1.0f, 1.0f);
	Target->InitCustomFormat(8, 4, PF_B8G8R8A8, true);
	EXPECT_EQ(Target->GetFormat(), PF_B8G8R8A8);
	FTextureRenderTargetResource* First = Target->GameThread_GetRenderTargetResource();
	ASSERT_NE(First, nullptr);

	auto RenderThreadView = [&] {
		FTextureRenderTargetResource* Seen = nullptr;
		FTextureRHIRef Texture;
		ENQUEUE_RENDER_COMMAND(Probe)([&](FRHICommandListImmediate&) {
			Seen = Target->GetRenderTargetResource();
			if (Seen && Seen->IsInitialized()) Texture = Seen->GetRenderTargetTexture();
		});
		// The probe writes to locals by reference, so it must finish before they are returned.
		FlushRenderingCommands();
		return std::make_pair(Seen, Texture);
	};
	auto [Seen, Texture] = RenderThreadView();
	EXPECT_EQ(Seen, First);
	ASSERT_TRUE(Texture.IsValid());
	EXPECT_EQ(Texture->GetSizeXY(), FIntPoint(8, 4));
	// Cleared to the clear colour and left ready for sampling.
	EXPECT_EQ(ReadTexel(PF_B8G8R8A8, Texture->GetData()).B, 1.0f);
	EXPECT_TRUE(EnumHasAnyFlags(Texture->GetTrackedAccess(), ERHIAccess::SRVMask));

	Target->ResizeTarget(16, 16);
	auto [Resized, ResizedTexture] = RenderThreadView();
	EXPECT_NE(Resized, nullptr);
	EXPECT_EQ(ResizedTexture->GetSizeXY(), FIntPoint(16, 16));

	Target->MarkAsGarbage();
	CollectGarbage();
	// Only this local reference is left, so the collected target has let go of its texture.
	EXPECT_EQ(ResizedTexture->GetRefCount(), 1u);
}
