/*
 * Checks that the game module is registered before any engine starts, and that a started engine
 * then loads it together with its script package.
 */
#include "LaunchEngineLoop.h"
#include "Misc/App.h"
#include "Modules/ModuleManager.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

TEST(GameModule, RegisteredAtStaticInitialisationWithTheProjectName)
{
	// Before the engine starts: the registration and the project-name record are already there.
	EXPECT_TRUE(FModuleManager::Get().IsModuleRegistered(TEXT("Zorvacast5_6C")));
	EXPECT_EQ(FString(FApp::GetProjectName()), FString(TEXT("Zorvacast5_6C")));
	EXPECT_TRUE(FString(FApp::GetProjectName()).Equals(TEXT("Zorvacast5_6C"), ESearchCase::CaseSensitive));
}

TEST(GameModule, LoadedAsTheProjectsGameModuleWithItsScriptPackage)
{
	// Runs an engine for this test's scope. The test above makes none, because it checks what
	// static initialisation alone has done.
	FScopedTestEngine Engine;
	IModuleInterface* Module = FModuleManager::Get().GetModule(TEXT("Zorvacast5_6C"));
	ASSERT_NE(Module, nullptr);
	EXPECT_TRUE(Module->IsGameModule());
	EXPECT_TRUE(Module->SupportsDynamicReloading());
	EXPECT_TRUE(Module->SupportsAutomaticShutdown());
	EXPECT_NE(FindObject<UPackage>(nullptr, TEXT("/Script/Zorvacast5_6C")), nullptr);
}
