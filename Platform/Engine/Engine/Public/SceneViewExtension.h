// Scene view extensions: objects that take part in rendering view families. They are made with
// FSceneViewExtensions::NewExtension, which registers a weak entry in the engine's list; a view family takes part
// the extensions that are alive and active (GatherActiveExtensions) into its ViewExtensions, and the renderer
// calls their hooks while it renders that family.
#pragma once

#include "CoreMinimal.h"

class FRDGBuilder;
class FSceneInterface;
class FSceneView;
class FSceneViewFamily;
class FViewport;
struct FPostProcessMaterialInputs;
struct FScreenPassTexture;
struct FPostProcessingInputs;

// The passes of the post-processing chain that extensions can follow with their own passes.
enum class EPostProcessingPass : uint32
{
	BeforeDOF,
	AfterDOF,
	TranslucencyAfterDOF,
	SSRInput,
	ReplacingTonemapper,
	MotionBlur,
	Tonemap,
	FXAA,
	VisualizeDepthOfField,
	MAX,
};

// Render thread: runs after a pass; returns the texture the chain continues with.
DECLARE_DELEGATE_RetVal_ThreeParams(FScreenPassTexture, FAfterPassCallbackDelegate, FRDGBuilder&, const FSceneView&, const FPostProcessMaterialInputs&);
using FAfterPassCallbackDelegateArray = TArray<FAfterPassCallbackDelegate>;

struct ENGINE_API FSceneViewExtensionContext
{
	FSceneViewExtensionContext() = default;
	explicit FSceneViewExtensionContext(FSceneInterface* InScene) : Scene(InScene) {}
	explicit FSceneViewExtensionContext(FViewport* InViewport) : Viewport(InViewport) {}
	virtual ~FSceneViewExtensionContext() = default;
	FSceneInterface* GetScene() const { return Scene; }
	FViewport* Viewport = nullptr;
	FSceneInterface* Scene = nullptr;
};

class ENGINE_API ISceneViewExtension
{
public:
	using EPostProcessingPass = ::EPostProcessingPass;

	virtual ~ISceneViewExtension() = default;

	// Game thread.
	virtual void SetupViewFamily(FSceneViewFamily& InViewFamily) = 0;
	virtual void SetupView(FSceneViewFamily& InViewFamily, FSceneView& InView) = 0;
	virtual void BeginRenderViewFamily(FSceneViewFamily& InViewFamily) = 0;
	virtual void SetupViewPoint(class APlayerController* Player, struct FMinimalViewInfo& InViewInfo) {}

	// Render thread.
	virtual void PreRenderViewFamily_RenderThread(FRDGBuilder& GraphBuilder, FSceneViewFamily& InViewFamily) {}
	virtual void PreRenderView_RenderThread(FRDGBuilder& GraphBuilder, FSceneView& InView) {}
	virtual void PrePostProcessPass_RenderThread(FRDGBuilder& GraphBuilder, const FSceneView& View, const FPostProcessingInputs& Inputs) {}
	// For each view and each pass of EPostProcessingPass, in order; callbacks added run after that pass.
	virtual void SubscribeToPostProcessingPass(EPostProcessingPass Pass, const FSceneView& InView, FAfterPassCallbackDelegateArray& InOutPassCallbacks, bool bIsPassEnabled) {}
	virtual void PostRenderViewFamily_RenderThread(FRDGBuilder& GraphBuilder, FSceneViewFamily& InViewFamily) {}
	virtual void PostRenderView_RenderThread(FRDGBuilder& GraphBuilder, FSceneView& InView) {}

	// Higher runs first.
	virtual int32 GetPriority() const { return 0; }
	virtual bool IsActiveThisFrame(const FSceneViewExtensionContext& Context) const { return true; }
};

// Passed to an extension's constructor by NewExtension (the extension cannot be made otherwise).
class FAutoRegister
{
	friend class FSceneViewExtensions;
	FAutoRegister() = default;
};

class ENGINE_API FSceneViewExtensionBase : public ISceneViewExtension, public TSharedFromThis<FSceneViewExtensionBase, ESPMode::ThreadSafe>
{
public:
	explicit FSceneViewExtensionBase(const FAutoRegister&) {}
	~FSceneViewExtensionBase() override = default;

	void SetupViewFamily(FSceneViewFamily& InViewFamily) override {}
	void SetupView(FSceneViewFamily& InViewFamily, FSceneView& InView) override {}
	void BeginRenderViewFamily(FSceneViewFamily& InViewFamily) override {}
	int32 GetPriority() const override { return Priority; }
	bool IsActiveThisFrame(const FSceneViewExtensionContext& Context) const final { return IsActiveThisFrame_Internal(Context); }

protected:
	virtual bool IsActiveThisFrame_Internal(const FSceneViewExtensionContext& Context) const { return true; }
	int32 Priority = 0;
};

// The engine's list of extensions (game thread): weak entries, each extension once, dead entries dropped.
class ENGINE_API FSceneViewExtensions
{
public:
	template <typename ExtensionType, typename... ArgTypes>
	static TSharedRef<ExtensionType, ESPMode::ThreadSafe> NewExtension(ArgTypes&&... Args)
	{
		TSharedRef<ExtensionType, ESPMode::ThreadSafe> Extension(std::make_shared<ExtensionType>(FAutoRegister(), std::forward<ArgTypes>(Args)...));
		RegisterExtension(StaticCastSharedRef<ISceneViewExtension>(Extension));
		return Extension;
	}

	// Keeps a weak entry for the extension; does nothing while there is no engine object (GEngine).
	static void RegisterExtension(const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& RegisterMe);
	// The live extensions that are active for the context, by priority (highest first).
	static TArray<TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>> GatherActiveExtensions(const FSceneViewExtensionContext& Context = FSceneViewExtensionContext());
	// Live entries (tests: a dead extension's entry no longer counts).
	static int32 GetNumRegistered();
	// Drops every entry (engine shutdown and tests).
	static void Reset();
};
