// What each render channel (and a custom post-process material) makes of the view family and the view.
#include "CameraTestSupport.h"
#include "GameFramework/WorldSettings.h"
#include "TestFolders.h"
#include "UObject/SoftObjectPtr.h"

namespace
{
// Gives each test a camera that already has a look of its own, so a test can tell whether a
// channel keeps, drops or replaces what the camera asked for. The materials here carry no shader
// graph that matters; the tests look for their pointers among the view's blendables.
class RenderChannelTest : public testing::Test
{
protected:
	void SetUp() override
	{
		World = GEngine->GetGameWorld();
		ASSERT_NE(World, nullptr);
		// Set away from the 100 that most rows expect, so a view scale of 250 can only have been
		// taken from the world settings.
		World->GetWorldSettings()->WorldToMeters = 250.f;
		Scene = MakeUnique<FCameraTestScene>(World);
		Camera = Scene->AddCamera(FVector(0, 0, 0));
		// The camera's own look: a post-process material and a global-illumination choice, blended at 0.5.
		CameraLook = NewObject<UMaterial>();
		CameraLook->MaterialDomain = MD_PostProcess;
		// The fixture holds a raw pointer that the garbage collector does not see, so the root set
		// keeps the material alive until TearDown.
		CameraLook->AddToRoot();
		Camera->PostProcessSettings.AddBlendable(CameraLook, 1.f);
		Camera->PostProcessSettings.bOverride_DynamicGlobalIlluminationMethod = true;
		Camera->PostProcessSettings.DynamicGlobalIlluminationMethod = EDynamicGlobalIlluminationMethod::ScreenSpace;
		// Material weight 1 times blend weight 0.5 gives the 0.5 that the Default and
		// BoundingBox2D rows expect for CameraLook.
		Camera->SetPostProcessBlendWeight(0.5f);
		Custom = NewObject<UMaterial>();
		Custom->MaterialDomain = MD_PostProcess;
		Custom->AddToRoot();
	}
	// Both materials must still be rooted when this runs, so a test that unroots one has to root
	// it again.
	void TearDown() override
	{
		CameraLook->RemoveFromRoot();
		Custom->RemoveFromRoot();
	}

	// Declared ahead of Scene, so the engine is built first and is still there when the scene is
	// destroyed.
	FScopedTestEngine Engine;
	UWorld* World = nullptr;
	TUniquePtr<FCameraTestScene> Scene;
	UCameraComponent* Camera = nullptr;
	UMaterial* CameraLook = nullptr;
	UMaterial* Custom = nullptr;
};

// Returns the weight of the first entry that points at Object. An absent object also gives 0, so a
// result of 0 does not tell "missing" from "present with no weight".
float BlendableWeight(const FPostProcessSettings& Settings, const UObject* Object)
{
	for (const FWeightedBlendable& Blendable : Settings.WeightedBlendables.Array)
	{
		if (Blendable.Object == Object) return Blendable.Weight;
	}
	return 0.f;
}

UObject* ChannelMaterial(const TCHAR* Path) { return FSoftObjectPtr(FSoftObjectPath(Path)).LoadSynchronous(); }

// The show flags every capture switches: no debug visualisation, no head-mounted display, the game's Lumen.
const TCHAR* const DepthPath = TEXT("/VarivuvUvavoDuvevede/M_RVRDepth.M_RVRDepth");
const TCHAR* const StencilPath = TEXT("/VarivuvUvavoDuvevede/M_RVRStencil.M_RVRStencil");
const TCHAR* const PackedMRSAPath = TEXT("/VarivuvUvavoDuvevede/M_PackedMRSA.M_PackedMRSA");

// While it lives, the plug-in's content is served from an empty folder and the channel materials already loaded
// are out of reach (garbage): none of them can be loaded.
class FChannelMaterialsMissing
{
public:
	FChannelMaterialsMissing() : Empty("zorva-no-content"), ContentDir(FContentLoading::GetMountContentDir(Mount))
	{
		FContentLoading::RegisterMountPoint(Mount, FString(Empty.String().c_str()));
		for (const TCHAR* Path : {DepthPath, StencilPath, PackedMRSAPath})
		{
			if (UObject* Loaded = FSoftObjectPath(Path).ResolveObject())
			{
				Loaded->MarkAsGarbage();
				Hidden.Add(Loaded);
			}
		}
	}
	~FChannelMaterialsMissing()
	{
		for (UObject* Loaded : Hidden) Loaded->ClearGarbage();
		FContentLoading::RegisterMountPoint(Mount, ContentDir);
	}

private:
	static constexpr const TCHAR* Mount = TEXT("/VarivuvUvavoDuvevede/");
	FScratchFolder Empty;
	FString ContentDir;
	TArray<UObject*> Hidden;
};

const TCHAR* const CommonOff[] = {TEXT("VisualizeNanite"), TEXT("VisualizeLumen"), TEXT("VisualizeSubstrate"), TEXT("VisualizeGroom"),
	TEXT("VisualizeVirtualShadowMap"), TEXT("HMDDistortion"), TEXT("StereoRendering"), TEXT("DistanceCulledPrimitives"),
	TEXT("CompositeDebugPrimitives"), TEXT("PathTracing"), TEXT("VisualizeCalibrationColor"), TEXT("VisualizeCalibrationGrayscale"),
	TEXT("VisualizeCalibrationCustom"), TEXT("AlphaInvert")};
const TCHAR* const CommonOn[] = {TEXT("Game"), TEXT("MotionBlur"), TEXT("ScreenPercentage"), TEXT("LumenScreenTraces"), TEXT("LumenDetailTraces"),
	TEXT("LumenGlobalTraces"), TEXT("LumenFarFieldTraces"), TEXT("LumenSecondaryBounces"), TEXT("LumenShortRangeAmbientOcclusion"),
	TEXT("SceneCaptureCopySceneDepth")};
// And those the data pictures switch off after them: bare material data, no lighting, shadows, fog or effects.
const TCHAR* const DataOff[] = {TEXT("Bloom"), TEXT("TemporalAA"), TEXT("EyeAdaptation"), TEXT("GlobalIllumination"), TEXT("Vignette"),
	TEXT("AmbientOcclusion"), TEXT("OnScreenDebug"), TEXT("PointLights"), TEXT("SpotLights"), TEXT("RectLights"), TEXT("DepthOfField"),
	TEXT("MotionBlur"), TEXT("ToneCurve"), TEXT("SeparateTranslucency"), TEXT("ScreenPercentage"), TEXT("MegaLights"),
	TEXT("ReflectionEnvironment"), TEXT("Specular"), TEXT("ScreenSpaceReflections"), TEXT("LumenReflections"), TEXT("ContactShadows"),
	TEXT("CapsuleShadows"), TEXT("VolumetricLightmap"), TEXT("IndirectLightingCache"), TEXT("DynamicShadows"), TEXT("Translucency"), TEXT("LOD"),
	TEXT("Lighting"), TEXT("Fog"), TEXT("LightShafts"), TEXT("Atmosphere"), TEXT("SkyLighting"), TEXT("DistanceFieldAO"),
	TEXT("LumenGlobalIllumination"), TEXT("VolumetricFog"), TEXT("ShaderPrint"), TEXT("HMDDistortion"), TEXT("StereoRendering")};

enum EFlags { Common, CommonWithPostProcessing, Data, DataWithoutAA };

// What a channel's sets make of the given flags: each listed flag as listed, every other one as it was.
FEngineShowFlags WithChannelSets(FEngineShowFlags Flags, EFlags Sets)
{
	auto Set = [&Flags](const TCHAR* Name, bool bOn) { EXPECT_TRUE(Flags.SetFromName(Name, bOn)) << FString(Name).ToUtf8(); };
	for (const TCHAR* Name : CommonOff) Set(Name, false);
	for (const TCHAR* Name : CommonOn) Set(Name, true);
	if (Sets == Common) return Flags;
	Set(TEXT("PostProcessing"), true);
	if (Sets == CommonWithPostProcessing) return Flags;
	for (const TCHAR* Name : DataOff) Set(Name, false);
	Set(TEXT("AntiAliasing"), Sets == Data);
	return Flags;
}

FEngineShowFlags AllFlags(bool bOn)
{
	FEngineShowFlags Flags(ESFIM_All0);
	for (int32 Index = 0; Index < FEngineShowFlags::GetNumFlags(); ++Index) Flags.SetSingleFlag(Index, bOn);
	return Flags;
}
} // namespace

TEST_F(RenderChannelTest, EachChannelSetsTheFamilyAndTheViewItNeeds)
{
	UObject* Depth = ChannelMaterial(DepthPath);
	UObject* Stencil = ChannelMaterial(StencilPath);
	UObject* PackedMRSA = ChannelMaterial(PackedMRSAPath);
	ASSERT_TRUE(Cast<UMaterialInterface>(Depth));
	ASSERT_TRUE(Cast<UMaterialInterface>(Stencil));
	ASSERT_TRUE(Cast<UMaterialInterface>(PackedMRSA));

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
		{ERenderChannel::ObjectMask, false, VMI_Unlit, SCS_FinalColorLDR, CommonWithPostProcessing, AAM_TSR, Stencil, 1.f, false, TEXT("None"), false, 100.f},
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
		{ERenderChannel::ObjectMask, true, VMI_Unlit, SCS_FinalColorLDR, Data, AAM_FXAA, Custom, 1.f, false, TEXT("None"), false, 100.f},
		{ERenderChannel::BoundingBox2D, true, VMI_Unlit, SCS_FinalColorLDR, Data, AAM_TSR, Custom, 1.f, false, TEXT("None"), false, 100.f},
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
		// The channel's whole sets, from any start: every listed flag as listed, every other flag untouched (so no
		// channel switches VisualizeBuffer).
		for (const bool bStart : {false, true})
		{
			FEngineShowFlags Flags = AllFlags(bStart);
			FCameraFrameSourceTestAccess::ApplyShowFlags(Source, Flags);
			const FEngineShowFlags Expected = WithChannelSets(AllFlags(bStart), Case.Flags);
			for (int32 Index = 0; Index < FEngineShowFlags::GetNumFlags(); ++Index)
			{
				EXPECT_EQ(Flags.GetSingleFlag(Index), Expected.GetSingleFlag(Index))
					<< FEngineShowFlags::FindNameByIndex(Index).ToUtf8() << " from all " << (bStart ? "on" : "off");
			}
		}
		// The family starts from the game's flags; its screen-percentage flag is set again from the percentage.
		FEngineShowFlags GameFlags = WithChannelSets(FEngineShowFlags(ESFIM_Game), Case.Flags);
		GameFlags.SetScreenPercentage(false);
		EXPECT_TRUE(Family->EngineShowFlags == GameFlags);
		EXPECT_FALSE(Family->EngineShowFlags.IsSetByName(TEXT("VisualizeBuffer")));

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
		if (Case.bLumen)
		{
			EXPECT_EQ(Final.DynamicGlobalIlluminationMethod, EDynamicGlobalIlluminationMethod::Lumen);
			EXPECT_EQ(Final.ReflectionMethod, EReflectionMethod::Lumen);
			EXPECT_EQ(Final.LumenSurfaceCacheResolution, 1.f);
		}
		if (!Case.bLumen && Case.CameraLookWeight > 0.f)
		{
			EXPECT_EQ(Final.DynamicGlobalIlluminationMethod, EDynamicGlobalIlluminationMethod::ScreenSpace);
		}
		EXPECT_EQ(View->WorldToMetersScale, Case.WorldToMeters);
	}
}

// The source must notice by itself that its material has died, with no call telling it so.
TEST_F(RenderChannelTest, ADestroyedCustomMaterialHandsTheCaptureBackToItsChannel)
{
	FCameraFrameSource Source(Camera, 320, 180, 100.f, ERenderChannel::WorldNormal, Custom, 30.f, {}, {});
	// Builds a new family on each call, so the result reflects the material's state at that
	// moment.
	auto ViewModeNow = [&] { return FCameraFrameSourceTestAccess::BuildFamily(Source)->ViewMode; };
	EXPECT_EQ(ViewModeNow(), VMI_Unlit);
	// Unreal does not allow a rooted object to be marked as garbage, so it leaves the root set
	// first.
	Custom->RemoveFromRoot();
	// The object is invalid from here on, though no collection has run and the pointer is not
	// null. A plain null test in the source would miss this.
	Custom->MarkAsGarbage();
	EXPECT_EQ(ViewModeNow(), VMI_VisualizeBuffer);
	// Restores the rooting that TearDown undoes.
	Custom->AddToRoot();
}

TEST_F(RenderChannelTest, AChannelMaterialThatCannotBeLoadedLeavesTheCamerasOwnLook)
{
	for (const auto& [Channel, Path] : {TPair<ERenderChannel, const TCHAR*>(ERenderChannel::SceneDepth, DepthPath),
			 TPair<ERenderChannel, const TCHAR*>(ERenderChannel::ObjectMask, StencilPath),
			 TPair<ERenderChannel, const TCHAR*>(ERenderChannel::PackedMRSA, PackedMRSAPath)})
	{
		SCOPED_TRACE(int32(Channel));
		FCameraFrameSource Source(Camera, 320, 180, 100.f, Channel, nullptr, 30.f, {}, {});
		TUniquePtr<FChannelMaterialsMissing> Missing = MakeUnique<FChannelMaterialsMissing>();
		ASSERT_EQ(ChannelMaterial(Path), nullptr);
		TSharedPtr<FSceneViewFamilyContext, ESPMode::ThreadSafe> Family = FCameraFrameSourceTestAccess::BuildFamily(Source);
		ASSERT_TRUE(Family);
		FSceneView* View = FCameraFrameSourceTestAccess::BuildView(Source, *Family);
		ASSERT_NE(View, nullptr);
		// Nothing added, the exposure not made manual, the camera's own settings at its own weight.
		const FPostProcessSettings& Final = View->FinalPostProcessSettings;
		EXPECT_FLOAT_EQ(BlendableWeight(Final, CameraLook), 0.5f);
		EXPECT_EQ(Final.WeightedBlendables.Array.Num(), 1);
		EXPECT_NE(Final.AutoExposureMethod, AEM_Manual);
		EXPECT_EQ(Final.DynamicGlobalIlluminationMethod, EDynamicGlobalIlluminationMethod::ScreenSpace);
		EXPECT_EQ(Family->ViewMode, VMI_Unlit);
		EXPECT_EQ(Family->SceneCaptureSource, SCS_FinalColorLDR);

		// The load is tried again on the next capture: once the content is back the channel is whole, with the same
		// flags as before.
		Missing.reset();
		TSharedPtr<FSceneViewFamilyContext, ESPMode::ThreadSafe> Later = FCameraFrameSourceTestAccess::BuildFamily(Source);
		FSceneView* LaterView = FCameraFrameSourceTestAccess::BuildView(Source, *Later);
		EXPECT_FLOAT_EQ(BlendableWeight(LaterView->FinalPostProcessSettings, ChannelMaterial(Path)), 1.f);
		EXPECT_FLOAT_EQ(BlendableWeight(LaterView->FinalPostProcessSettings, CameraLook), 1.f);
		EXPECT_TRUE(Later->EngineShowFlags == Family->EngineShowFlags);
		EXPECT_EQ(Later->ViewMode, Family->ViewMode);
	}
}
