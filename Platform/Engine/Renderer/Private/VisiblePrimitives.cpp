/*
 * Filters the scene's primitive proxies, in scene order, by show flag, by their own state and by
 * the view's hidden and show-only sets.
 */
#include "PrimitiveSceneProxy.h"
#include "SceneInterface.h"
#include "SceneRenderStages.h"

TArray<const FPrimitiveSceneProxy*> SceneStages::GatherVisiblePrimitives(const FSceneInterface& Scene, const FSceneView& View)
{
	TArray<const FPrimitiveSceneProxy*> Visible;
	const bool bStaticMeshes = !View.Family || View.Family->EngineShowFlags.StaticMeshes;
	for (const FPrimitiveSceneProxy* Proxy : Scene.GetPrimitives_RenderThread())
	{
		if (!bStaticMeshes || !Proxy->IsShown() || !Proxy->GetMeshData()) continue;
		const FPrimitiveComponentId Id = Proxy->GetPrimitiveComponentId();
		if (View.HiddenPrimitives.Contains(Id)) continue;
		// A set but empty show-only list hides everything; an unset one restricts nothing.
		if (View.ShowOnlyPrimitives.IsSet() && !View.ShowOnlyPrimitives->Contains(Id)) continue;
		Visible.Add(Proxy);
	}
	return Visible;
}
