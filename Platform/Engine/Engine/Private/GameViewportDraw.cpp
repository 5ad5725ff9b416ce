#include "Engine/GameViewportClient.h"
#include "UnrealClient.h"

void UGameViewportClient::Draw(FViewport* InViewport) {}
