/*
 * Keeps one process-wide list of view extensions and picks those active for a frame. The list
 * holds weak pointers, so registering does not keep an extension alive; its owner must. Expired
 * entries are pruned whenever the list is added to, gathered from or counted.
 */
#include "SceneViewExtension.h"
#include "Engine/Engine.h"

namespace
{
TArray<TWeakPtr<ISceneViewExtension, ESPMode::ThreadSafe>>& GetList()
{
	static TArray<TWeakPtr<ISceneViewExtension, ESPMode::ThreadSafe>> List;
	return List;
}

void DropDead()
{
	TArray<TWeakPtr<ISceneViewExtension, ESPMode::ThreadSafe>>& List = GetList();
	for (int32 I = List.Num() - 1; I >= 0; --I)
	{
		if (!List[I].IsValid()) List.RemoveAt(I);
	}
}
} // namespace

void FSceneViewExtensions::RegisterExtension(const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& RegisterMe)
{
	// Without an engine the registration is dropped, not deferred.
	if (!GEngine) return;
	DropDead();
	for (const TWeakPtr<ISceneViewExtension, ESPMode::ThreadSafe>& Entry : GetList())
	{
		// Registering the same object twice leaves one entry, so it is not gathered twice.
		if (Entry.HasSameObject(&RegisterMe.Get())) return;
	}
	GetList().Add(TWeakPtr<ISceneViewExtension, ESPMode::ThreadSafe>(RegisterMe));
}

TArray<TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>> FSceneViewExtensions::GatherActiveExtensions(const FSceneViewExtensionContext& Context)
{
	DropDead();
	TArray<TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>> Active;
	for (const TWeakPtr<ISceneViewExtension, ESPMode::ThreadSafe>& Entry : GetList())
	{
		// Pinning takes a strong reference, so the extension cannot be destroyed between the check
		// and its use, and the returned array keeps it alive for the caller.
		TSharedPtr<ISceneViewExtension, ESPMode::ThreadSafe> Pinned = Entry.Pin();
		if (Pinned && Pinned->IsActiveThisFrame(Context)) Active.Add(Pinned.ToSharedRef());
	}
	// Higher priority comes first; the stable sort keeps registration order among equals.
	std::stable_sort(Active.begin(), Active.end(), [](const auto& A, const auto& B) { return A->GetPriority() > B->GetPriority(); });
	return Active;
}

int32 FSceneViewExtensions::GetNumRegistered()
{
	DropDead();
	return GetList().Num();
}

void FSceneViewExtensions::Reset()
{
	GetList().Reset();
}
