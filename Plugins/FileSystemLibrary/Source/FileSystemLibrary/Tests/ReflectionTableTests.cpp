// The reflected surface that cooked content binds to, checked against the table it was made from.
#include "FileSystemLibraryTestSupport.h"
#include "CreateProcessWithCallback.h"
#include "PathProperties.h"
#include "UObject/Class.h"

namespace
{
// One expected parameter. Type is compared with the text of the property's C++ type, so it must be
// spelled the same way, "TArray<FString>" included.
struct FParamRow
{
	const char* Name;
	const char* Type;
	bool bOut;
};

// One expected function. Params are compared by position, so their order matters as much as their
// names, and the return value is kept apart from them.
struct FFunctionRow
{
	const char* Name;
	bool bPure;
	std::vector<FParamRow> Params;
	const char* ReturnType; // nullptr: none
};

// Names are compared letter for letter, so "AllowOvewrite" has to stay spelled this way here as
// long as the library declares it so. The table is built on first use and shared by the tests
// through a reference.
const std::vector<FFunctionRow>& FunctionTable()
{
	static const std::vector<FFunctionRow> Table = {
		{"AppendStringArrayToFile", false, {{"PathToFile", "FString", false}, {"FileContent", "TArray<FString>", false}, {"AppendFileToStringArray", "bool", false}}, "bool"},
		{"CopyDirectory", false, {{"PathToDirectory", "FString", false}, {"NewPathToDirectory", "FString", false}, {"AllowOvewrite", "bool", false}}, "bool"},
		{"CopyFile", false, {{"PathToFile", "FString", false}, {"DestinationFilePath", "FString", false}}, "bool"},
		{"CreateProcess", false, {{"PathToExecutable", "FString", false}, {"Arguments", "FString", false}, {"LaunchDetached", "bool", false},
			{"LaunchedHidden", "bool", false}, {"LaunchReallyHidden", "bool", false}, {"PriorityModifier", "int32", false},
			{"UseWorkingDirectory", "bool", false}, {"WorkingDirectory", "FString", false}, {"ProcessID", "int32", true}}, "bool"},
		{"DeleteDirectory", false, {{"PathToDirectory", "FString", false}}, "bool"},
		{"DeleteFile", false, {{"PathToFile", "FString", false}}, "bool"},
		{"GetFileExtension", true, {{"Path", "FString", false}}, "FString"},
		{"GetFileName", true, {{"Path", "FString", false}, {"IncludeExtension", "bool", false}}, "FString"},
		{"GetFileOrDirectoryProperties", true, {{"Properties", "FPathProperties", true}, {"Path", "FString", false}}, "bool"},
		{"GetFileOrDirectorySize", true, {{"FileSizeBytes", "int32", true}, {"Path", "FString", false}}, "bool"},
		{"GetFilePath", true, {{"Path", "FString", false}}, "FString"},
		{"GetFilesInDirectory", true, {{"Files", "TArray<FString>", true}, {"PathToDirectory", "FString", false}, {"ExtensionFilter", "FString", false},
			{"OnlyReturnFilenames", "bool", false}}, "bool"},
		{"GetFilesRecursivelyInDirectory", true, {{"Files", "TArray<FString>", true}, {"PathToDirectory", "FString", false},
			{"ExtensionFilter", "FString", false}, {"OnlyReturnFilenames", "bool", false}}, "bool"},
		{"GetProcessName", true, {{"ProcessID", "int32", false}}, "FString"},
		{"InsertStringArrayToFile", true, {{"PathToFile", "FString", false}, {"FileContent", "TArray<FString>", false}, {"InsertAtIndex", "int32", false}}, "bool"},
		{"IsProcessRunning", true, {{"ProcessID", "int32", false}}, "bool"},
		{"LoadTextFileToString", true, {{"FileContent", "FString", true}, {"PathToFile", "FString", false}}, "bool"},
		{"LoadTextFileToStringArray", true, {{"FileContent", "TArray<FString>", true}, {"PathToFile", "FString", false}}, "bool"},
		{"MoveDirectory", false, {{"PathToDirectory", "FString", false}, {"NewPathToDirectory", "FString", false}, {"AllowOvewrite", "bool", false}}, "bool"},
		{"MoveFile", false, {{"PathToFile", "FString", false}, {"DestinationFilePath", "FString", false}}, "bool"},
		{"OpenDirectory", false, {{"Path", "FString", false}}, nullptr},
		{"OpenFileMultiSelectDialog", false, {{"FilePaths", "TArray<FString>", true}, {"DialogTitle", "FString", false}, {"DefaultPath", "FString", false},
			{"AllowMultiSelect", "bool", false}, {"FileTypes", "FString", false}}, "bool"},
		{"OpenFileSelectDialog", false, {{"FilePath", "FString", true}, {"DialogTitle", "FString", false}, {"DefaultPath", "FString", false},
			{"FileTypes", "FString", false}}, "bool"},
		{"OpenFolderMultiSelectDialog", false, {{"Directories", "TArray<FString>", true}, {"DialogTitle", "FString", false}, {"DefaultPath", "FString", false}}, "bool"},
		{"OpenFolderSelectDialog", false, {{"FolderPath", "FString", true}, {"DialogTitle", "FString", false}, {"DefaultPath", "FString", false}}, "bool"},
		{"OpenSaveFileDialog", false, {{"SaveToPath", "FString", true}, {"DialogTitle", "FString", false}, {"DefaultPath", "FString", false},
			{"DefaultFileName", "FString", false}, {"FileTypes", "FString", false}}, "bool"},
		{"RenameFile", false, {{"PathToFile", "FString", false}, {"NewFileName", "FString", false}}, "bool"},
		{"SaveStringArrayToFile", false, {{"PathToFile", "FString", false}, {"FileContent", "TArray<FString>", false}}, "bool"},
		{"VerifyAndCreateDirectory", false, {{"PathToDirectory", "FString", false}, {"CreateDirectory", "bool", false}}, "bool"},
		{"VerifyDirectory", true, {{"PathToDirectory", "FString", false}}, "bool"},
		{"VerifyFile", true, {{"PathToFile", "FString", false}}, "bool"},
	};
	return Table;
}

// Counts the table's rows that the class can find by name, not the class's own functions, so a
// function that is missing from the table does not show here.
int32 CountReflectedFunctions(UClass* Class)
{
	int32 Count = 0;
	for (const FFunctionRow& Row : FunctionTable())
	{
		if (Class->FindFunctionByName(FName(Row.Name))) ++Count;
	}
	return Count;
}
} // namespace

TEST_F(FFileSystemLibraryTest, LibraryClassHasEveryFunctionTheContentCallsWithItsParameters)
{
	UClass* Class = UFileSystemLibraryBPLibrary::StaticClass();
	ASSERT_NE(Class, nullptr);
	EXPECT_EQ(Utf8(Class->GetName()), "FileSystemLibraryBPLibrary");
	EXPECT_TRUE(Class->IsChildOf(UBlueprintFunctionLibrary::StaticClass()));
	EXPECT_EQ(Utf8(FString(UFileSystemLibraryBPLibrary::StaticPackage())), "/Script/FileSystemLibrary");
	EXPECT_EQ(FunctionTable().size(), 31u);
	// The counts cover different slips: a function added to the class breaks this one, and one
	// renamed or removed while another takes its place breaks the next.
	EXPECT_EQ(Class->GetOwnFunctions().Num(), 31);
	EXPECT_EQ(CountReflectedFunctions(Class), 31);

	// Flags that each function in the table must carry. Whether a function is pure differs by row,
	// so that is compared on its own below.
	const EFunctionFlags Always = EFunctionFlags(FUNC_Final | FUNC_Native | FUNC_Static | FUNC_Public | FUNC_BlueprintCallable);
	for (const FFunctionRow& Row : FunctionTable())
	{
		SCOPED_TRACE(Row.Name);
		UFunction* Function = Class->FindFunctionByName(FName(Row.Name));
		// An assertion and not an expectation, because the lines below use the pointer; a missing
		// function ends the test here under its row's name.
		ASSERT_NE(Function, nullptr);
		EXPECT_TRUE(Function->HasAllFunctionFlags(Always));
		// Compared for equality, so a function that has become pure fails just like one that no
		// longer is.
		EXPECT_EQ(Function->HasAnyFunctionFlags(FUNC_BlueprintPure), Row.bPure);

		TArray<FProperty*> Params = Function->GetParameters();
		// The reflected parameter list includes the return value. CreateProcess has nine
		// parameters and a result, so ten are expected; OpenDirectory returns nothing and has one.
		const size_t Expected = Row.Params.size() + (Row.ReturnType ? 1 : 0);
		// The lengths must agree before the loop, which indexes the reflected list by the table's
		// positions.
		ASSERT_EQ(size_t(Params.Num()), Expected);
		for (size_t I = 0; I < Row.Params.size(); ++I)
		{
			const FProperty* Param = Params[int32(I)];
			EXPECT_EQ(Utf8(Param->GetName()), Row.Params[I].Name);
			EXPECT_EQ(Utf8(Param->GetCPPType()), Row.Params[I].Type);
			EXPECT_EQ(Param->HasAnyPropertyFlags(CPF_OutParm), Row.Params[I].bOut);
			// None of the listed positions may hold the return value. Together with the length
			// check this puts it last.
			EXPECT_FALSE(Param->HasAnyPropertyFlags(CPF_ReturnParm));
		}
		FProperty* Return = Function->GetReturnProperty();
		if (Row.ReturnType)
		{
			ASSERT_NE(Return, nullptr);
			EXPECT_EQ(Utf8(Return->GetName()), "ReturnValue");
			EXPECT_EQ(Utf8(Return->GetCPPType()), Row.ReturnType);
		}
		else
		{
			// A row without a return type demands that there is no return property at all, which
			// OpenDirectory relies on.
			EXPECT_EQ(Return, nullptr);
		}
	}
}

TEST_F(FFileSystemLibraryTest, PathPropertiesStructureHasItsFieldsAndDefaults)
{
	UScriptStruct* Struct = FPathProperties::StaticStruct();
	ASSERT_NE(Struct, nullptr);
	// The reflected name lacks the F that the C++ type begins with.
	EXPECT_EQ(Utf8(Struct->GetName()), "PathProperties");
	// Names and Types are read by the same index, so an entry added to one needs its partner in
	// the other, and the field count and loop bound below have to follow.
	const char* Names[] = {"CreationDate", "AccessDate", "ModificationDate", "FileSizeBytes", "isDirectory", "isReadOnly"};
	const char* Types[] = {"FDateTime", "FDateTime", "FDateTime", "int32", "bool", "bool"};
	const TArray<FProperty*>& Fields = Struct->GetOwnProperties();
	ASSERT_EQ(Fields.Num(), 6);
	for (int32 I = 0; I < 6; ++I)
	{
		EXPECT_EQ(Utf8(Fields[I]->GetName()), Names[I]);
		EXPECT_EQ(Utf8(Fields[I]->GetCPPType()), Types[I]);
		// Both flags are required: graphs may read the fields but not set them.
		EXPECT_TRUE(Fields[I]->HasAllPropertyFlags(EPropertyFlags(CPF_BlueprintVisible | CPF_BlueprintReadOnly)));
	}
	// Declared without braces, so the zeros and false values checked below have to come from the
	// structure's own initialisers and not from value initialisation.
	const FPathProperties Default;
	EXPECT_EQ(Default.CreationDate, FDateTime());
	EXPECT_EQ(Default.AccessDate, FDateTime());
	EXPECT_EQ(Default.ModificationDate, FDateTime());
	EXPECT_EQ(Default.FileSizeBytes, 0);
	EXPECT_FALSE(Default.isDirectory);
	EXPECT_FALSE(Default.isReadOnly);
}

TEST_F(FFileSystemLibraryTest, ProcessNodeClassHasItsEventsAndFactory)
{
	UClass* Class = UCreateProcessWithCallback::StaticClass();
	EXPECT_EQ(Utf8(Class->GetName()), "CreateProcessWithCallback");
	EXPECT_TRUE(Class->IsChildOf(UBlueprintAsyncActionBase::StaticClass()));

	FProperty* Completed = Class->FindPropertyByName(FName(TEXT("Completed")));
	ASSERT_NE(Completed, nullptr);
	EXPECT_TRUE(Completed->HasAnyPropertyFlags(CPF_BlueprintAssignable));
	// WorldContextObj and ProcessID are plain C++ members, read directly by these tests. They must
	// not appear as reflected properties, so a graph cannot get at them by name.
	EXPECT_EQ(Class->FindPropertyByName(FName(TEXT("WorldContextObj"))), nullptr);
	EXPECT_EQ(Class->FindPropertyByName(FName(TEXT("ProcessID"))), nullptr);

	UFunction* Factory = Class->FindFunctionByName(FName(TEXT("CreateProcessWithCallback")));
	ASSERT_NE(Factory, nullptr);
	EXPECT_TRUE(Factory->HasAllFunctionFlags(EFunctionFlags(FUNC_Static | FUNC_BlueprintCallable)));
	// The order is part of the check, with the return value counted as the tenth entry. Unlike the
	// library's CreateProcess there is no ProcessID output here; the id is kept on the node.
	const char* Names[] = {"WorldContextObj", "PathToExecutable", "Arguments", "LaunchDetached", "LaunchedHidden", "LaunchReallyHidden",
		"PriorityModifier", "UseWorkingDirectory", "WorkingDirectory", "ReturnValue"};
	TArray<FProperty*> Params = Factory->GetParameters();
	ASSERT_EQ(Params.Num(), 10);
	for (int32 I = 0; I < 10; ++I) EXPECT_EQ(Utf8(Params[I]->GetName()), Names[I]);

	// The polling function has to be found by name, yet stays private and is not offered to
	// graphs. It takes no parameters and returns nothing, since a return value would be counted
	// too.
	UFunction* Poll = Class->FindFunctionByName(FName(TEXT("bIsProcessRunning")));
	ASSERT_NE(Poll, nullptr);
	EXPECT_TRUE(Poll->HasAnyFunctionFlags(FUNC_Private));
	EXPECT_FALSE(Poll->HasAnyFunctionFlags(FUNC_BlueprintCallable));
	EXPECT_EQ(Poll->GetParameters().Num(), 0);

	// The class default object has started nothing: its id is 0, which keeps it distinct from the
	// -1 of a failed start, and it has neither a world context nor a listener.
	const UCreateProcessWithCallback* Fresh = GetDefault<UCreateProcessWithCallback>();
	EXPECT_EQ(Fresh->ProcessID, 0);
	EXPECT_FALSE(Fresh->WorldContextObj.IsValid());
	EXPECT_FALSE(Fresh->Completed.IsBound());
}
