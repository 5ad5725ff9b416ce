// The game's window and what it shows: its size switches, its viewport following the window, and screenshots.
#include "Engine/GameEngine.h"
#include "HAL/FileManager.h"
#include "LaunchEngineLoop.h"
#include "Misc/Paths.h"
#include "Slate/SceneViewport.h"
#include "UnrealClient.h"
#include "Widgets/SWindow.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

TEST(GameWindow, SizedByTheCommandLineAndFollowedByTheViewport)
{
	FScopedTestEngine Engine(TEXT("-ResX=200 -ResY=100"));
	UGameEngine* GameEngine = Cast<UGameEngine>(GEngine);
	ASSERT_TRUE(GameEngine->GameViewportWindow.IsValid());
	EXPECT_EQ(GameEngine->GameViewportWindow->GetClientSizeInScreen(), FVector2D(200, 100));
	EXPECT_EQ(GameEngine->SceneViewport->GetSize(), FIntPoint(200, 100));
	FVector2D Told;
	GameEngine->SceneViewport->SetOnSceneViewportResizeDel(FOnSceneViewportResize::CreateLambda([&](FVector2D Size) { Told = Size; }));
	GameEngine->GameViewportWindow->Resize(FVector2D(300, 150));
	// The checks come after a step, which gives the viewport a frame to take up the window's new
	// size.
	Engine.Step();
	EXPECT_EQ(GameEngine->SceneViewport->GetSize(), FIntPoint(300, 150));
	EXPECT_EQ(Told, FVector2D(300, 150));
	// At 150 % the viewport still renders at the window's physical size.
	GameEngine->GameViewportWindow->SetDPIScaleFactor(1.5f);
	Engine.Step();
	EXPECT_EQ(GameEngine->SceneViewport->GetSize(), FIntPoint(300, 150));
	// The delegate holds a reference to Told, which is destroyed before the engine, so it must be
	// unbound while Told still exists.
	GameEngine->SceneViewport->SetOnSceneViewportResizeDel(FOnSceneViewportResize());
}

TEST(GameWindow, ScreenshotNamesTakeTheFirstFreeNumberWhenAsked)
{
	const std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("zorva-screenshots-" + std::to_string(::getpid()));
	// Files left by an earlier process with the same id would take the low numbers: with
	// Numbered00000.png present, the first shot would become Numbered00001.png.
	std::filesystem::remove_all(Dir);
	FScopedTestEngine Engine(*(FString(TEXT("-ResX=64 -ResY=32 -saveddir=")) + FString(Dir.string().c_str())));
	for (int32 Shot = 0; Shot < 2; ++Shot)
	{
		FScreenshotRequest::RequestScreenshot(TEXT("Numbered"), true, true);
		// Each shot needs its own frame: the first file must exist before the second request looks
		// for a free number.
		Engine.Step();
	}
	FScreenshotRequest::RequestScreenshot(TEXT("Plain.PNG"), false, false);
	// The name is settled at the request, before any frame runs, and its .PNG ending is replaced,
	// not doubled.
	EXPECT_EQ(FScreenshotRequest::GetFilename(), FPaths::ScreenShotDir() / TEXT("Plain.png"));
	Engine.Step();
	for (const TCHAR* Name : {TEXT("Numbered00000.png"), TEXT("Numbered00001.png"), TEXT("Plain.png")})
	{
		EXPECT_TRUE(IFileManager::Get().FileExists(*(FPaths::ScreenShotDir() / Name))) << FString(Name).ToUtf8();
	}
	EXPECT_FALSE(FScreenshotRequest::IsScreenshotRequested());
	std::filesystem::remove_all(Dir);
}
