/*
 * Mirrors light components into the scene as light proxies and sets up the light actors that carry
 * them. Creating the render state asks the concrete class for a proxy, places it and adds it to
 * the scene; destroying the state takes it out again. A moved light only updates its transform,
 * while a new colour, intensity or radius marks the render state dirty, because those values are
 * baked into the proxy when it is made.
 */
#include "Components/DirectionalLightComponent.h"
#include "Components/PointLightComponent.h"
#include "Components/SkyLightComponent.h"
#include "Engine/DirectionalLight.h"
#include "Engine/PointLight.h"
#include "Engine/SkyLight.h"
#include "Engine/World.h"
#include "LightSceneProxy.h"
#include "SceneInterface.h"
#include "UObject/ObjectInitializer.h"

void ULightComponentBase::SetIntensity(float NewIntensity)
{
	Intensity = NewIntensity;
	MarkRenderStateDirty();
}

void ULightComponentBase::SetLightColor(FLinearColor NewLightColor)
{
	LightColor = NewLightColor;
	MarkRenderStateDirty();
}

void ULightComponentBase::CreateRenderState_Concurrent(void* Context)
{
	Super::CreateRenderState_Concurrent(Context);
	UWorld* World = GetWorld();
	// An invisible light, or one in a world without a scene, gets no proxy; the other methods take
	// a null SceneProxy as not in the scene.
	if (!World || !World->Scene || !IsVisible()) return;
	SceneProxy = CreateSceneProxy();
	if (!SceneProxy) return;
	// The CreateSceneProxy versions below leave the placement out, so it is filled in here before
	// the scene sees the proxy.
	SceneProxy->Position = GetComponentLocation();
	SceneProxy->Direction = GetForwardVector();
	World->Scene->AddLight(this);
}

void ULightComponentBase::DestroyRenderState_Concurrent()
{
	if (SceneProxy)
	{
		UWorld* World = GetWorld();
		// With a scene, the proxy is left to RemoveLight; without one nobody else would free it,
		// so it is deleted here.
		if (World && World->Scene) World->Scene->RemoveLight(this);
		else delete SceneProxy;
		SceneProxy = nullptr;
	}
	Super::DestroyRenderState_Concurrent();
}

void ULightComponentBase::SendRenderTransform_Concurrent()
{
	UWorld* World = GetWorld();
	if (SceneProxy && World && World->Scene) World->Scene->UpdateLightTransform(this);
}

void ULightComponentBase::OnUpdateTransform()
{
	// Before the render state exists there is nothing to move; its creation reads the current
	// placement.
	if (IsRenderStateCreated()) SendRenderTransform_Concurrent();
}

UDirectionalLightComponent::UDirectionalLightComponent() { Intensity = 3.0f; }

FLightSceneProxy* UDirectionalLightComponent::CreateSceneProxy() const
{
	FLightSceneProxy* Proxy = new FLightSceneProxy();
	Proxy->Kind = ELightKind::Directional;
	// Colour and intensity reach the renderer as one product: white at the default intensity of 3
	// arrives as (3, 3, 3).
	Proxy->Color = LightColor * Intensity;
	Proxy->SpecularScale = SpecularScale;
	return Proxy;
}

UPointLightComponent::UPointLightComponent() { Intensity = 50.0f; }

void UPointLightComponent::SetAttenuationRadius(float NewRadius)
{
	AttenuationRadius = NewRadius;
	MarkRenderStateDirty();
}

FLightSceneProxy* UPointLightComponent::CreateSceneProxy() const
{
	FLightSceneProxy* Proxy = new FLightSceneProxy();
	Proxy->Kind = ELightKind::Point;
	Proxy->Color = LightColor * Intensity;
	Proxy->Radius = AttenuationRadius;
	Proxy->SpecularScale = SpecularScale;
	return Proxy;
}

USkyLightComponent::USkyLightComponent() { Intensity = 1.0f; LightColor = FLinearColor(0.25f, 0.3f, 0.4f, 1.0f); }

FLightSceneProxy* USkyLightComponent::CreateSceneProxy() const
{
	FLightSceneProxy* Proxy = new FLightSceneProxy();
	Proxy->Kind = ELightKind::Sky;
	Proxy->Color = LightColor * Intensity;
	// The lower hemisphere is scaled by the same intensity, so one setting dims both halves
	// together.
	Proxy->LowerColor = LowerHemisphereColor * Intensity;
	return Proxy;
}

ALight::ALight() = default;
ALight::ALight(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

ADirectionalLight::ADirectionalLight(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
{
	LightComponent = CreateDefaultSubobject<UDirectionalLightComponent>(TEXT("LightComponent"));
	// As the root, the light takes the actor's spawn transform directly.
	RootComponent = LightComponent.Get();
}

APointLight::APointLight(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
{
	PointLightComponent = CreateDefaultSubobject<UPointLightComponent>(TEXT("LightComponent"));
	// Both members name the same component: the typed one gives access to the point light's own
	// settings, the inherited one serves code that handles lights in general.
	LightComponent = PointLightComponent;
	RootComponent = LightComponent.Get();
}

ASkyLight::ASkyLight(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
{
	LightComponent = CreateDefaultSubobject<USkyLightComponent>(TEXT("SkyLightComponent"));
	RootComponent = LightComponent.Get();
}
