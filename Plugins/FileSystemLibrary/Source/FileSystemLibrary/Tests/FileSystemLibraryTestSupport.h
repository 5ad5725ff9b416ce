// What the library's tests share: a booted engine, a scratch folder of their own, and calls by reflected name
// with named arguments, as content makes them.
#pragma once

#include "CoreMinimal.h"
#include "FileSystemLibraryBPLibrary.h"
#include "LaunchEngineLoop.h"
#include "UObject/ReflectedCall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// Gives a test a way to build a library call by name, run it and read the outcome, plus a booted
// engine and a temporary folder on the real disk. Arguments are held in the call's FReflectedCall,
// so a chain goes Set, Run, then Result, Text or Get. Paths are kept as engine text and turned
// into UTF-8 for the standard file functions, which lets a test prepare and check files without
// using the library it is testing.
inline std::string Utf8(const FString& Text) { return Text.ToUtf8(); }

// One call of a library function through reflection.
class FLibraryCall
{
public:
	explicit FLibraryCall(const TCHAR* FunctionName)
		: Call(std::make_unique<FReflectedCall>(UFileSystemLibraryBPLibrary::StaticClass(), FName(FunctionName))) {}

	template <typename T>
	FLibraryCall& Set(const TCHAR* Name, const T& Value)
	{
		Call->Set<T>(Name, Value);
		return *this;
	}
	// Text pointers are stored as FString; the template above would otherwise take the pointer or
	// array type itself as T.
	FLibraryCall& Set(const TCHAR* Name, const TCHAR* Value) { return Set<FString>(Name, FString(Value)); }
	FLibraryCall& Run()
	{
		EXPECT_TRUE(Call->IsValid());
		EXPECT_TRUE(Call->Invoke()) << Utf8(Call->GetError());
		return *this;
	}
	template <typename T>
	T Get(const TCHAR* Name) const { return Call->Get<T>(Name); }
	bool Result() const { return Call->Get<bool>(TEXT("ReturnValue")); }
	FString Text() const { return Call->Get<FString>(TEXT("ReturnValue")); }

private:
	std::unique_ptr<FReflectedCall> Call;
};

class FFileSystemLibraryTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Engine = std::make_unique<FScopedTestEngine>();
		// mkdtemp overwrites the six X characters in place, so the text must be writable and holds
		// the real folder name afterwards.
		std::string Template = (std::filesystem::temp_directory_path() / "fsl-XXXXXX").string();
		ASSERT_NE(::mkdtemp(Template.data()), nullptr);
		RootNative = Template;
		Root = FString(Template);
	}
	void TearDown() override
	{
		std::error_code Ignored;
		// Removal needs write and search rights on the folder, so the owner's are added back
		// first. The error_code overloads keep a failed cleanup from throwing.
		std::filesystem::permissions(RootNative, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Ignored);
		std::filesystem::remove_all(RootNative, Ignored);
		Engine.reset();
	}

	FString At(const TCHAR* Relative) const { return Root + TEXT("/") + Relative; }
	std::string NativeAt(const TCHAR* Relative) const { return Utf8(At(Relative)); }

	void WriteBytes(const TCHAR* Relative, const std::string& Bytes) const
	{
		std::filesystem::create_directories(std::filesystem::path(NativeAt(Relative)).parent_path());
		std::ofstream(NativeAt(Relative), std::ios::binary) << Bytes;
	}
	std::string ReadBytes(const TCHAR* Relative) const
	{
		std::ifstream In(NativeAt(Relative), std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(In), {});
	}
	bool Exists(const TCHAR* Relative) const { return std::filesystem::exists(NativeAt(Relative)); }
	void MakeFolder(const TCHAR* Relative) const { std::filesystem::create_directories(NativeAt(Relative)); }

	std::unique_ptr<FScopedTestEngine> Engine;
	std::string RootNative;
	FString Root;
};
