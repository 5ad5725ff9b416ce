// Checks of a function library's reflected table, as content binds to it.
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

struct FLibraryFunctionRow
{
	const TCHAR* Name;
	std::initializer_list<std::pair<const TCHAR*, const TCHAR*>> Params;
	const TCHAR* Result;
};

// Every function of the class is one of the rows: static, public, callable, not pure, parameters by name and
// type in order; by-reference non-const parameters are out parameters.
inline void ExpectLibraryFunctions(UClass* Class, const TCHAR* ClassName, std::initializer_list<FLibraryFunctionRow> Rows)
{
	EXPECT_EQ(Class->GetName(), FString(ClassName));
	EXPECT_EQ(Class->GetOutermost()->GetName(), FString(TEXT("/Script/Zorvacast5_6C")));
	EXPECT_EQ(Class->GetSuperClass(), UBlueprintFunctionLibrary::StaticClass());
	EXPECT_EQ(Class->GetOwnProperties().Num(), 0);
	ASSERT_EQ(Class->GetOwnFunctions().Num(), int32(Rows.size()));
	for (const FLibraryFunctionRow& Row : Rows)
	{
		SCOPED_TRACE(FString(Row.Name).ToUtf8());
		UFunction* Function = Class->FindFunctionByName(Row.Name, false);
		ASSERT_NE(Function, nullptr);
		EXPECT_TRUE(Function->HasAllFunctionFlags(FUNC_Native | FUNC_Static | FUNC_Public | FUNC_BlueprintCallable));
		EXPECT_FALSE(Function->HasAnyFunctionFlags(FUNC_BlueprintPure | FUNC_Const));
		const TArray<FProperty*> Params = Function->GetParameters();
		ASSERT_EQ(Params.Num(), int32(Row.Params.size()) + (Row.Result ? 1 : 0));
		int32 Index = 0;
		bool bAnyOut = false;
		for (const auto& [Name, Type] : Row.Params)
		{
			EXPECT_EQ(Params[Index]->GetName(), FString(Name));
			EXPECT_EQ(Params[Index]->GetCPPType(), FString(Type));
			bAnyOut |= Params[Index]->HasAnyPropertyFlags(CPF_OutParm);
			++Index;
		}
		EXPECT_EQ(Function->HasAnyFunctionFlags(FUNC_HasOutParms), bAnyOut);
		if (Row.Result)
		{
			ASSERT_NE(Function->GetReturnProperty(), nullptr);
			EXPECT_EQ(Function->GetReturnProperty()->GetName(), FString(TEXT("ReturnValue")));
			EXPECT_EQ(Function->GetReturnProperty()->GetCPPType(), FString(Row.Result));
		}
	}
}
