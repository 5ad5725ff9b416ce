/*
 * Pins down the recorder class as reflection shows it, because Blueprint content binds to these
 * names, types and flags and breaks when they change. A table holds one row for each function, and
 * a test looks up each row in the class and compares flags, parameters and return value with it.
 * The other tests check the class's name and parent, its events in order and the metadata of the
 * latent stop. Only the class and its default object are used, so no engine is started.
 */
#include "VarivuvUvavoDuvevede.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
// The expected signature of one function. Types are spelled exactly as GetCPPType returns them,
// because they are compared as text.
struct FFunctionRow
{
	const TCHAR* Name;
	// An initializer_list only refers to its elements. They live as long as the row in Rows, so a
	// copy of the list must not outlive it.
	std::initializer_list<std::pair<const TCHAR*, const TCHAR*>> Params;
	const TCHAR* Result; // nullptr: none
	bool bPure;
};

// The shared runs of parameters.
#define COMMON \
	{TEXT("OutFilename"), TEXT("FString")}, {TEXT("TargetFPS"), TEXT("int32")}, {TEXT("Width"), TEXT("int32")}, \
	{TEXT("Height"), TEXT("int32")}, {TEXT("EncoderSettings"), TEXT("FRuntimeEncoderSettings")}, \
	{TEXT("bEnableAudioRecording"), TEXT("bool")}, {TEXT("bFrameRateIndependent"), TEXT("bool")}, \
	{TEXT("bAllowManualCaptureOnly"), TEXT("bool")}, {TEXT("LastSecondsToRecord"), TEXT("float")}, \
	{TEXT("bPostponeEncoding"), TEXT("bool")}, {TEXT("InSubmix"), TEXT("USoundSubmix*")}
// Follows COMMON in the two single-camera rows. The row for several cameras takes only
// ScreenPercentage after COMMON, because its channels, materials and rendering settings come as
// arrays at the front.
#define CAMERA_TAIL \
	{TEXT("ScreenPercentage"), TEXT("float")}, {TEXT("RenderChannel"), TEXT("ERenderChannel")}, \
	{TEXT("CustomPostProcessMaterial"), TEXT("UMaterialInterface*")}, \
	{TEXT("SelectiveRenderingSettings"), TEXT("FRuntimeSelectiveRenderingSettings")}

// Rows are found by name, so their order is free, but the parameters within a row must be in
// declaration order. StartRecording spells out its list because bRecordUI sits in the middle of
// the run that COMMON covers. A function added to the class needs a row here, or the count check
// fails.
const FFunctionRow Rows[] = {
	{TEXT("CaptureSingleFrame"), {}, TEXT("bool"), false},
	{TEXT("EncodeCircularBufferToVideo"), {{TEXT("OutputBasePath"), TEXT("FString")}}, TEXT("bool"), false},
	{TEXT("GetCameraPreviewRenderTarget"), {}, TEXT("UTextureRenderTarget2D*"), false},
	{TEXT("GetLastRecordingFilepath"), {}, TEXT("FString"), true},
	{TEXT("GetPluginResourcesDirectory"), {}, TEXT("const FString"), true},
	{TEXT("IsRecordingInProgress"), {}, TEXT("bool"), true},
	{TEXT("MakeScreenshot"), {{TEXT("OutFilename"), TEXT("FString")}, {TEXT("bShowUI"), TEXT("bool")}}, nullptr, false},
	{TEXT("StartCameraPreview"), {{TEXT("InCamera"), TEXT("UCameraComponent*")}, {TEXT("TargetFPS"), TEXT("int32")}, {TEXT("Width"), TEXT("int32")},
		{TEXT("Height"), TEXT("int32")}}, TEXT("UTextureRenderTarget2D*"), false},
	{TEXT("StartRecording"), {{TEXT("OutFilename"), TEXT("FString")}, {TEXT("TargetFPS"), TEXT("int32")}, {TEXT("Width"), TEXT("int32")},
		{TEXT("Height"), TEXT("int32")}, {TEXT("EncoderSettings"), TEXT("FRuntimeEncoderSettings")}, {TEXT("bRecordUI"), TEXT("bool")},
		{TEXT("bEnableAudioRecording"), TEXT("bool")}, {TEXT("bFrameRateIndependent"), TEXT("bool")}, {TEXT("bAllowManualCaptureOnly"), TEXT("bool")},
		{TEXT("LastSecondsToRecord"), TEXT("float")}, {TEXT("bPostponeEncoding"), TEXT("bool")}, {TEXT("InSubmix"), TEXT("USoundSubmix*")}},
		TEXT("bool"), false},
	{TEXT("StartRecordingCamera"), {{TEXT("Camera"), TEXT("UCameraComponent*")}, COMMON, CAMERA_TAIL}, TEXT("bool"), false},
	{TEXT("StartRecordingCameraWithPreset"), {{TEXT("Camera"), TEXT("UCameraComponent*")}, {TEXT("Preset"), TEXT("ERuntimeRecordingPreset")},
		{TEXT("OutFilename"), TEXT("FString")}, {TEXT("RenderChannel"), TEXT("ERenderChannel")},
		{TEXT("CustomPostProcessMaterial"), TEXT("UMaterialInterface*")}}, TEXT("bool"), false},
	{TEXT("StartRecordingCineCamera"), {{TEXT("Camera"), TEXT("UCineCameraComponent*")}, COMMON, CAMERA_TAIL}, TEXT("bool"), false},
	{TEXT("StartRecordingCineCameraWithPreset"), {{TEXT("Camera"), TEXT("UCineCameraComponent*")}, {TEXT("Preset"), TEXT("ERuntimeRecordingPreset")},
		{TEXT("OutFilename"), TEXT("FString")}, {TEXT("RenderChannel"), TEXT("ERenderChannel")},
		{TEXT("CustomPostProcessMaterial"), TEXT("UMaterialInterface*")}}, TEXT("bool"), false},
	{TEXT("StartRecordingMultipleCameras"), {{TEXT("Cameras"), TEXT("TArray<UCameraComponent*>")}, {TEXT("RenderChannels"), TEXT("TArray<ERenderChannel>")},
		{TEXT("CustomPostProcessMaterials"), TEXT("TArray<UMaterialInterface*>")},
		{TEXT("SelectiveRenderingSettingsArray"), TEXT("TArray<FRuntimeSelectiveRenderingSettings>")}, COMMON,
		{TEXT("ScreenPercentage"), TEXT("float")}}, TEXT("bool"), false},
	{TEXT("StartRecordingRenderTarget"), {{TEXT("RenderTarget"), TEXT("UTextureRenderTarget2D*")}, COMMON}, TEXT("bool"), false},
	{TEXT("StartRecordingRenderTargetWithPreset"), {{TEXT("RenderTarget"), TEXT("UTextureRenderTarget2D*")},
		{TEXT("Preset"), TEXT("ERuntimeRecordingPreset")}, {TEXT("OutFilename"), TEXT("FString")}}, TEXT("bool"), false},
	{TEXT("StartRecordingWithPreset"), {{TEXT("Preset"), TEXT("ERuntimeRecordingPreset")}, {TEXT("OutFilename"), TEXT("FString")},
		{TEXT("bRecordUI"), TEXT("bool")}}, TEXT("bool"), false},
	{TEXT("StopCameraPreview"), {}, nullptr, false},
	{TEXT("StopRecording"), {{TEXT("LatentInfo"), TEXT("FLatentActionInfo")}, {TEXT("WorldContextObject"), TEXT("UObject*")}}, nullptr, false},
	{TEXT("StopRecording_NativeAPI"), {}, nullptr, false},
};
#undef COMMON
#undef CAMERA_TAIL
} // namespace

TEST(RecorderSubsystem, IsAnEngineSubsystemNamedAfterItsClass)
{
	UClass* Class = UVarivuvUvavoDuvevede::StaticClass();
	EXPECT_EQ(Class->GetName(), FString(TEXT("VarivuvUvavoDuvevede")));
	EXPECT_EQ(Class->GetOutermost()->GetName(), FString(TEXT("/Script/VarivuvUvavoDuvevede")));
	EXPECT_TRUE(Class->IsChildOf(UEngineSubsystem::StaticClass()));
	// Asked on the class default object with a null outer, so the answer must not depend on an
	// outer being there.
	EXPECT_TRUE(GetDefault<UVarivuvUvavoDuvevede>()->ShouldCreateSubsystem(nullptr));
}

TEST(RecorderSubsystem, TwentyFunctionsAsContentBindsThem)
{
	UClass* Class = UVarivuvUvavoDuvevede::StaticClass();
	// Equal counts, together with each distinct name being found below, mean that the class has no
	// function the table does not list.
	ASSERT_EQ(Class->GetOwnFunctions().Num(), int32(UE_ARRAY_COUNT(Rows)));
	for (const FFunctionRow& Row : Rows)
	{
		// Names the row in failure messages, which would otherwise look alike for every pass of
		// the loop.
		SCOPED_TRACE(FString(Row.Name).ToUtf8());
		// The false leaves out inherited functions, so the function has to be declared on this
		// class itself.
		UFunction* Function = Class->FindFunctionByName(Row.Name, false);
		ASSERT_NE(Function, nullptr);
		EXPECT_TRUE(Function->HasAllFunctionFlags(FUNC_Native | FUNC_Public | FUNC_BlueprintCallable));
		EXPECT_FALSE(Function->HasAnyFunctionFlags(FUNC_Static));
		EXPECT_EQ(Function->HasAnyFunctionFlags(FUNC_BlueprintPure), Row.bPure);
		// A pure function is expected to be const as well and the others neither, so one column of
		// the table covers both flags.
		EXPECT_EQ(Function->HasAnyFunctionFlags(FUNC_Const), Row.bPure);
		// Only the function with array parameters carries this flag, although the check further
		// down expects none of the parameters themselves to be marked as out parameters.
		EXPECT_EQ(Function->HasAnyFunctionFlags(FUNC_HasOutParms), FString(Row.Name) == TEXT("StartRecordingMultipleCameras"));

		const TArray<FProperty*> Params = Function->GetParameters();
		// GetParameters counts the return value too. StartRecordingRenderTarget has the target,
		// the 11 common parameters and a bool result: 1 + 11 + 1 = 13.
		const int32 Expected = int32(Row.Params.size()) + (Row.Result ? 1 : 0);
		ASSERT_EQ(Params.Num(), Expected);
		int32 Index = 0;
		for (const auto& [Name, Type] : Row.Params)
		{
			EXPECT_EQ(Params[Index]->GetName(), FString(Name));
			EXPECT_EQ(Params[Index]->GetCPPType(), FString(Type));
			EXPECT_FALSE(Params[Index]->HasAnyPropertyFlags(CPF_OutParm | CPF_ReturnParm));
			const bool bArray = FString(Type).StartsWith(TEXT("TArray<"));
			// Arrays are expected to be const references. Strings are expected to be const but
			// without the reference flag, and other types have neither.
			EXPECT_EQ(Params[Index]->HasAnyPropertyFlags(CPF_ReferenceParm), bArray);
			EXPECT_EQ(Params[Index]->HasAnyPropertyFlags(CPF_ConstParm), bArray || FString(Type) == TEXT("FString"));
			++Index;
		}
		if (Row.Result)
		{
			FProperty* Return = Function->GetReturnProperty();
			ASSERT_NE(Return, nullptr);
			EXPECT_EQ(Return->GetName(), FString(TEXT("ReturnValue")));
			EXPECT_EQ(Return->GetCPPType(), FString(Row.Result));
			// The return value comes last, which is why the loop above can match the declared
			// parameters from index 0.
			EXPECT_EQ(Return, Params.Last());
		}
		else
		{
			EXPECT_EQ(Function->GetReturnProperty(), nullptr);
		}
	}
}

TEST(RecorderSubsystem, FourEventsInOrder)
{
	TArray<FString> Events;
	// Goes through all properties the class itself declares, and each has to be a multicast
	// delegate. Adding a reflected property of another kind makes this test fail.
	for (FProperty* Property : UVarivuvUvavoDuvevede::StaticClass()->GetOwnProperties())
	{
		FMulticastDelegateProperty* Event = CastField<FMulticastDelegateProperty>(Property);
		ASSERT_NE(Event, nullptr);
		EXPECT_TRUE(Event->HasAnyPropertyFlags(CPF_BlueprintAssignable));
		EXPECT_TRUE(Event->HasAnyPropertyFlags(CPF_NativeAccessSpecifierPublic));
		UFunction* Signature = Event->GetSignatureFunction();
		ASSERT_NE(Signature, nullptr);
		// All the events share one signature without parameters, so a handler bound to one of them
		// fits the others too.
		EXPECT_EQ(Signature->GetName(), FString(TEXT("OnRuntimeRecordingEvent__DelegateSignature")));
		EXPECT_EQ(Signature->GetParameters().Num(), 0);
		EXPECT_TRUE(Signature->HasAnyFunctionFlags(FUNC_MulticastDelegate));
		Events.Add(Event->GetName());
	}
	const TArray<FString> Expected = {TEXT("OnRecordingStarted"), TEXT("OnRecordingFinished"), TEXT("OnPreviewStarted"), TEXT("OnPreviewStopped")};
	// Array equality compares position by position, so a changed declaration order fails just as a
	// changed name does.
	EXPECT_EQ(Events, Expected);
}

TEST(RecorderSubsystem, LatentStopCarriesItsNodeMetadata)
{
	UFunction* Stop = UVarivuvUvavoDuvevede::StaticClass()->FindFunctionByName(TEXT("StopRecording"));
	ASSERT_NE(Stop, nullptr);
	// Each metadata value is the name of a parameter of StopRecording and must match its spelling
	// in the table row. It tells Blueprint which parameter takes the latent action's data and
	// which the world context.
	EXPECT_EQ(Stop->GetMetaData(TEXT("LatentInfo")), FString(TEXT("LatentInfo")));
	EXPECT_EQ(Stop->GetMetaData(TEXT("WorldContext")), FString(TEXT("WorldContextObject")));
}
