// Starts whose pictures round down to nothing the encoder can encode: refused at once, with the recorder idle and
// ready for the next start.
#include "CameraTestSupport.h"
#include "RecorderTestSupport.h"

namespace
{
class UnrecordableSizeTest : public RecorderTest
{
protected:
	explicit UnrecordableSizeTest(const TCHAR* Window = TEXT("")) { ExtraCommandLine = Window; }

	void ExpectRefused(const char* Label, const TFunction<bool()>& Start)
	{
		SCOPED_TRACE(Label);
		EXPECT_FALSE(Start());
		EXPECT_FALSE(Recorder->IsRecordingInProgress());
		EXPECT_FALSE(FVarivuvUvavoDuvevedeTestAccess::Encoder(Recorder));
		EXPECT_EQ(Probe->Started, 0);
	}
	void ExpectARecordingStartsAfterwards()
	{
		ASSERT_TRUE(StartRenderTarget(PathOf("after.mp4"), 320, 180, false));
		Recorder->StopRecording_NativeAPI();
		EXPECT_FALSE(Recorder->IsRecordingInProgress());
	}
	bool StartViewport(bool bRecordUI, int32 Width, int32 Height)
	{
		return Recorder->StartRecording(PathOf("viewport.mp4"), 30, Width, Height, FRuntimeEncoderSettings(), bRecordUI, false, false, false,
			0.f, false, nullptr);
	}
};

class TinyWindowTest : public UnrecordableSizeTest
{
protected:
	TinyWindowTest() : UnrecordableSizeTest(TEXT("-ResX=1 -ResY=1")) {}
};

class NegativeWindowTest : public UnrecordableSizeTest
{
protected:
	NegativeWindowTest() : UnrecordableSizeTest(TEXT("-ResX=-640 -ResY=-360")) {}
};
} // namespace

TEST_F(UnrecordableSizeTest, OnePixelRenderTargetsAndCamerasAreRefused)
{
	UTextureRenderTarget2D* Tiny = NewObject<UTextureRenderTarget2D>();
	Tiny->AddToRoot();
	Tiny->InitCustomFormat(1, 1, PF_B8G8R8A8, true);
	FCameraTestScene Scene(GEngine->GetGameWorld());
	UCameraComponent* Camera = Scene.AddCamera(FVector(0, 0, 0));

	ExpectRefused("1 x 1 from a render target", [&] { return StartRenderTarget(PathOf("a.mp4"), 1, 1, false); });
	ExpectRefused("1 pixel wide from a render target", [&] { return StartRenderTarget(PathOf("b.mp4"), 1, 180, false); });
	ExpectRefused("1 pixel high, in last-seconds mode", [&] { return StartRenderTarget(PathOf("c.mp4"), 320, 1, false, 5.f); });
	ExpectRefused("a 1 x 1 render target at its own size", [&] {
		return Recorder->StartRecordingRenderTarget(Tiny, PathOf("d.mp4"), 30, -1, -1, FRuntimeEncoderSettings(), false, false, false, 0.f,
			false, nullptr);
	});
	ExpectRefused("1 x 1 from a camera", [&] {
		return Recorder->StartRecordingCamera(Camera, PathOf("e.mp4"), 30, 1, 1, FRuntimeEncoderSettings(), false, false, false, 0.f, false,
			nullptr, 100.f, ERenderChannel::Default, nullptr, FRuntimeSelectiveRenderingSettings());
	});
	ExpectRefused("a grid of four cameras in 3 x 3 pixels", [&] {
		return Recorder->StartRecordingMultipleCameras({Camera, Camera, Camera, Camera}, {}, {}, {}, PathOf("f.mp4"), 30, 3, 3,
			FRuntimeEncoderSettings(), false, false, false, 0.f, false, nullptr, 100.f);
	});
	Step(5);
	for (const char* Name : {"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4", "f.mp4"}) EXPECT_FALSE(std::filesystem::exists(Dir / Name)) << Name;
	ExpectARecordingStartsAfterwards();
	Tiny->RemoveFromRoot();
}

TEST_F(TinyWindowTest, ViewportRecordingsOfAOnePixelWindowAreRefused)
{
	ExpectRefused("the viewport at the size asked for", [&] { return StartViewport(false, 320, 180); });
	ExpectRefused("the viewport and its widgets at the window's size", [&] { return StartViewport(true, -1, -1); });
	ExpectARecordingStartsAfterwards();
}

TEST_F(NegativeWindowTest, ViewportRecordingsOfAWindowGivenANegativeSizeAreRefused)
{
	ExpectRefused("the viewport at the size asked for", [&] { return StartViewport(false, 320, 180); });
	ExpectRefused("the viewport and its widgets at the window's size", [&] { return StartViewport(true, -1, -1); });
	ExpectARecordingStartsAfterwards();
}
