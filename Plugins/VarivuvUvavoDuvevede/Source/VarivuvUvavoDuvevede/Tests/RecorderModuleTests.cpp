/*
 * Checks what loading the plug-in changes in the process and what an untouched recorder reports. A
 * scoped engine loads the module, which adds one folder to the DLL search list, and the list must
 * be as before once that engine is gone. A second engine is asked for its recorder subsystem,
 * whose queries are read without starting anything.
 */
#include "Engine/Engine.h"
#include "HAL/PlatformProcess.h"
#include "Interfaces/IPluginManager.h"
#include "LaunchEngineLoop.h"
#include "Modules/ModuleManager.h"
#include "VarivuvUvavoDuvevede.h"

#include <gtest/gtest.h>

TEST(RecorderModule, LibraryFolderIsOnTheDllPathWhileLoaded)
{
	// Taken before the engine exists, so that it serves as the baseline both during its life and
	// after it.
	const TArray<FString> Before = FPlatformProcess::GetDllDirectories();
	{
		FScopedTestEngine Engine;
		ASSERT_TRUE(FModuleManager::Get().IsModuleLoaded(TEXT("VarivuvUvavoDuvevede")));
		TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("VarivuvUvavoDuvevede"));
		ASSERT_TRUE(Plugin.IsValid());
		EXPECT_EQ(Plugin->GetMountedAssetPath(), FString(TEXT("/VarivuvUvavoDuvevede/")));
		const TArray<FString> During = FPlatformProcess::GetDllDirectories();
		ASSERT_EQ(During.Num(), Before.Num() + 1);
		const FString& Pushed = During.Last();
		EXPECT_EQ(Pushed, Plugin->GetBaseDir() + TEXT("/Source/ThirdParty/VarivuvUvavoDuvevedeLibrary/lib/Windows/x64"));
		EXPECT_FALSE(Pushed.Contains(TEXT("//")));
		EXPECT_NE(GEngine->GetEngineSubsystem<UVarivuvUvavoDuvevede>(), nullptr);
	}
	EXPECT_EQ(FPlatformProcess::GetDllDirectories(), Before);
}

TEST(RecorderModule, OperationsReportFailureUntilBuilt)
{
	FScopedTestEngine Engine;
	UVarivuvUvavoDuvevede* Recorder = GEngine->GetEngineSubsystem<UVarivuvUvavoDuvevede>();
	ASSERT_NE(Recorder, nullptr);
	EXPECT_FALSE(Recorder->IsRecordingInProgress());
	EXPECT_TRUE(Recorder->GetLastRecordingFilepath().IsEmpty());
	EXPECT_EQ(Recorder->GetCameraPreviewRenderTarget(), nullptr);
}
