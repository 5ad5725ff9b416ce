// What each render channel (and a custom post-process material) makes of the view family and the view.
#include "CameraTestSupport.h"
#include "GameFramework/WorldSettings.h"
#include "UObject/SoftObjectPtr.h"

namespace
{
class RenderChannelTest : public testing::Test
{
protected:
	void SetUp() override
	{
		World = GEngine->GetGameWorld();
		ASSERT_NE(World, nullptr);
		World->GetWorldSettings()->WorldToMeters = 250.f;
		Scene = MakeUnique<FCameraTestScene>(World);
		Camera = Scene->AddCamera(FVector(0, 0, 0));
		// The camera's own look: a post-process material and a global-illumination choice, blended at 0.5.
		CameraLook = NewObject<UMaterial>();
		CameraLook->MaterialDomain = MD_PostProcess;
		CameraLook->AddToRoot();
		Camera->PostProcessSettings.AddBlendable(CameraLook, 1.f);
		Camera->PostProcessSettings.bOverride_DynamicGlobalIlluminationMethod = true;
		Camera->PostProcessSettings.DynamicGlobalIlluminationMethod = EDynamicGlobalIlluminationMethod::ScreenSpace;
		Camera->SetPostProcessBlendWeight(0.5f);
		Custom = NewObject<UMaterial>();
		Custom->MaterialDomain = MD_PostProcess;
		Custom->AddToRoot();
	}
	void TearDown() override
	{
		CameraLook->RemoveFromRoot();
		Custom->RemoveFromRoot();
	}

	FScopedTestEngine Engine;
	UWorld* World = nullptr;
	TUniquePtr<FCameraTestScene> Scene;
	UCameraComponent* Camera = nullptr;
	UMaterial* CameraLook = nullptr;
	UMaterial* Custom = nullptr;
};

float BlendableWeight(const FPostProcessSettings& Settings, const UObject* Object)
{
	for (const FWeightedBlendable& Blendable : Settings.WeightedBlendables.Array)
	{
		if (Blendable.Object == Object) return Blendable.Weight;
	}
	return 0.f;
}

UObject* ChannelMaterial(const TCHAR* Path) { return FSoftObjectPtr(FSoftObjectPath(Path)).LoadSynchronous(); }
} // namespace

TEST_F(RenderChannelTest, EachChannelSetsTheFamilyAndTheViewItNeeds)
{
	UObject* Depth = ChannelMaterial(TEXT("/VarivuvUvavoDuvevede/M_RVRDepth.M_RVRDepth"));
	UObject* Stencil = ChannelMaterial(TEXT("/VarivuvUvavoDuvevede/M_RVRStencil.M_RVRStencil"));
	UObject* PackedMRSA = ChannelMaterial(TEXT("/VarivuvUvavoDuvevede/M_PackedMRSA.M_PackedMRSA"));
	ASSERT_TRUE(Cast<UMaterialInterface>(Depth));
	ASSERT_TRUE(Cast<UMaterialInterface>(Stencil));
	ASSERT_TRUE(Cast<UMaterialInterface>(PackedMRSA));

	enum EFlags { Common, Data, DataWithoutAA };
	struct FCase
	{
		ERenderChannel Channel;
		bool bCustom;
		EViewModeIndex ViewMode;
		ESceneCaptureSource CaptureSource;
		EFlags Flags;
		EAntiAliasingMethod AntiAliasing;
		UObject* Material;
		float CameraLookWeight;
		bool bManualExposure;
		const TCHAR* Buffer;
		bool bLumen;
		float WorldToMeters;
	};
	const FCase Cases[] = {
		{ERenderChannel::Default, false, VMI_Lit, SCS_FinalToneCurveHDR, Common, AAM_TSR, nullptr, 0.5f, false, TEXT("None"), true, 100.f},
		{ERenderChannel::SceneDepth, false, VMI_Unlit, SCS_FinalColorLDR, DataWithoutAA, AAM_None, Depth, 1.f, true, TEXT("None"), false, 250.f},
		{ERenderChannel::ObjectMask, false, VMI_Unlit, SCS_FinalColorLDR, Common, AAM_TSR, Stencil, 1.f, false, TEXT("None"), false, 100.f},
		{ERenderChannel::WorldNormal, false, VMI_VisualizeBuffer, SCS_FinalColorLDR, Data, AAM_TSR, nullptr, 0.f, false, TEXT("WorldNormal"), true, 100.f},
		{ERenderChannel::BaseColor, false, VMI_VisualizeBuffer, SCS_FinalColorLDR, Data, AAM_TSR, nullptr, 0.f, false, TEXT("BaseColor"), true, 100.f},
		{ERenderChannel::Metallic, false, VMI_VisualizeBuffer, SCS_FinalColorLDR, Data, AAM_TSR, nullptr, 0.f, false, TEXT("Metallic"), true, 100.f},
		{ERenderChannel::Roughness, false, VMI_VisualizeBuffer, SCS_FinalColorLDR, Data, AAM_TSR, nullptr, 0.f, false, TEXT("Roughness"), true, 100.f},
		{ERenderChannel::Specular, false, VMI_VisualizeBuffer, SCS_FinalColorLDR, Data, AAM_TSR, nullptr, 0.f, false, TEXT("Specular"), true, 100.f},
		{ERenderChannel::PackedMRSA, false, VMI_Unlit, SCS_FinalColorLDR, Data, AAM_TSR, PackedMRSA, 1.f, true, TEXT("None"), false, 100.f},
		{ERenderChannel::BoundingBox2D, false, VMI_Lit, SCS_FinalToneCurveHDR, Common, AAM_TSR, nullptr, 0.5f, false, TEXT("None"), true, 100.f},
		{ERenderChannel::CustomPostProcess, false, VMI_VisualizeBuffer, SCS_FinalColorLDR, Data, AAM_TSR, nullptr, 0.f, false, TEXT("None"), true, 100.f},
		// A live custom material replaces the channel's picture; anti-aliasing and the world scale stay the channel's.
		{ERenderChannel::Default, true, VMI_Unlit, SCS_FinalColorLDR, Data, AAM_TSR, Custom, 1.f, false, TEXT("None"), false, 100.f},
		{ERenderChannel::CustomPostProcess, true, VMI_Unlit, SCS_FinalColorLDR, Data, AAM_TSR, Custom, 1.f, false, TEXT("None"), false, 100.f},
		{ERenderChannel::SceneDepth, true, VMI_Unlit, SCS_FinalColorLDR, Data, AAM_FXAA, Custom, 1.f, false, TEXT("None"), false, 250.f},
		{ERenderChannel::WorldNormal, true, VMI_Unlit, SCS_FinalColorLDR, Data, AAM_TSR, Custom, 1.f, false, TEXT("None"), false, 100.f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << "channel " << int32(Case.Channel) << (Case.bCustom ? " with a custom material" : ""));
		FCameraFrameSource Source(Camera, 320, 180, 100.f, Case.Channel, Case.bCustom ? Custom : nullptr, 30.f, {}, {});
		TSharedPtr<FSceneViewFamilyContext, ESPMode::ThreadSafe> Family = FCameraFrameSourceTestAccess::BuildFamily(Source);
		ASSERT_TRUE(Family);
		FSceneView* View = FCameraFrameSourceTestAccess::BuildView(Source, *Family);
		ASSERT_NE(View, nullptr);

		EXPECT_EQ(Family->ViewMode, Case.ViewMode);
		EXPECT_EQ(Family->SceneCaptureSource, Case.CaptureSource);
		EXPECT_TRUE(Family->bOverrideVirtualTextureThrottle);
		const FEngineShowFlags& Flags = Family->EngineShowFlags;
		for (const TCHAR* Off : {TEXT("VisualizeNanite"), TEXT("VisualizeLumen"), TEXT("PathTracing"), TEXT("HMDDistortion"), TEXT("AlphaInvert"),
				 TEXT("VisualizeBuffer")})
		{
			EXPECT_FALSE(Flags.IsSetByName(Off)) << FString(Off).ToUtf8();
		}
		for (const TCHAR* On : {TEXT("Game"), TEXT("LumenScreenTraces"), TEXT("LumenShortRangeAmbientOcclusion"), TEXT("SceneCaptureCopySceneDepth"),
				 TEXT("PostProcessing")})
		{
			EXPECT_TRUE(Flags.IsSetByName(On)) << FString(On).ToUtf8();
		}
		const bool bData = Case.Flags != Common;
		for (const TCHAR* DataOff : {TEXT("Lighting"), TEXT("Bloom"), TEXT("Fog"), TEXT("TemporalAA"), TEXT("ToneCurve"), TEXT("MotionBlur"),
				 TEXT("DynamicShadows"), TEXT("EyeAdaptation")})
		{
			EXPECT_EQ(Flags.IsSetByName(DataOff), !bData) << FString(DataOff).ToUtf8();
		}
		EXPECT_EQ(Flags.IsSetByName(TEXT("AntiAliasing")), Case.Flags != DataWithoutAA);

		EXPECT_EQ(View->AntiAliasingMethod, Case.AntiAliasing);
		const FPostProcessSettings& Final = View->FinalPostProcessSettings;
		if (Case.Material) { EXPECT_FLOAT_EQ(BlendableWeight(Final, Case.Material), 1.f); }
		for (UObject* Other : {Depth, Stencil, PackedMRSA, static_cast<UObject*>(Custom)})
		{
			if (Other != Case.Material) { EXPECT_EQ(BlendableWeight(Final, Other), 0.f); }
		}
		EXPECT_FLOAT_EQ(BlendableWeight(Final, CameraLook), Case.CameraLookWeight);
		EXPECT_EQ(Final.AutoExposureMethod == AEM_Manual, Case.bManualExposure);
		EXPECT_EQ(View->CurrentBufferVisualizationMode, FName(Case.Buffer));
		// Lumen comes after the camera's own choice is blended in.
		EXPECT_EQ(bool(Final.bOverride_DynamicGlobalIlluminationMethod), Case.bLumen);
		EXPECT_EQ(bool(Final.bOverride_ReflectionMethod), Case.bLumen);
		if (Case.bLumen) { EXPECT_EQ(Final.DynamicGlobalIlluminationMethod, EDynamicGlobalIlluminationMethod::Lumen); }
		if (!Case.bLumen && Case.CameraLookWeight > 0.f)
		{
			EXPECT_EQ(Final.DynamicGlobalIlluminationMethod, EDynamicGlobalIlluminationMethod::ScreenSpace);
		}
		EXPECT_EQ(View->WorldToMetersScale, Case.WorldToMeters);
	}
}

TEST_F(RenderChannelTest, ADestroyedCustomMaterialHandsTheCaptureBackToItsChannel)
{
	FCameraFrameSource Source(Camera, 320, 180, 100.f, ERenderChannel::WorldNormal, Custom, 30.f, {}, {});
	auto ViewModeNow = [&] { return FCameraFrameSourceTestAccess::BuildFamily(Source)->ViewMode; };
	EXPECT_EQ(ViewModeNow(), VMI_Unlit);
	Custom->RemoveFromRoot();
	Custom->MarkAsGarbage();
	EXPECT_EQ(ViewModeNow(), VMI_VisualizeBuffer);
	Custom->AddToRoot();
}
