/*
 * Exercises the reflection system and the garbage collector through small live objects. The
 * reflection tests look up functions, properties and enums by name, fill parameters from typed
 * values, text or another call's result, and compare what comes back. The collection test builds
 * one object per way of being referenced, then checks through weak pointers which of them survive.
 * Each test makes its own objects, so none depends on the order in which they run.
 */
#include "ReflectionTestTypes.h"
#include "UObject/GCObject.h"
#include "UObject/ReflectedCall.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"

#include <gtest/gtest.h>

// Calls one function with typed values, then with text, then wrongly. The object is shared, but
// each attempt gets its own FReflectedCall, so parameters left from one cannot reach the next.
TEST(Reflection, CallByNameRoundTripsStructArrayOutParameterAndResult)
{
	UReflectionTestObject* Object = NewObject<UReflectionTestObject>();
	FReflectedCall Call(Object, TEXT("Combine"));
	ASSERT_TRUE(Call.IsValid());
	// The struct parameter starts from its default value.
	EXPECT_EQ(Call.Get<FTestSettings>(TEXT("Settings")).Label, FString(TEXT("default")));
	FTestSettings Settings;
	Settings.Label = TEXT("clip");
	// The array sums to 6 and Scale doubles it to 12. That gives the text "clip:12", a returned
	// Count of 3 + 12 = 15 (3 being the struct's default) and a Total of 12.
	Call.Set(TEXT("Settings"), Settings).Set(TEXT("Values"), TArray<int32>{1, 2, 3}).Set(TEXT("Scale"), 2);
	ASSERT_TRUE(Call.Invoke()) << Call.GetError().ToUtf8();
	EXPECT_EQ(Call.Get<FString>(TEXT("OutText")), FString(TEXT("clip:12")));
	EXPECT_EQ(Call.Get<FTestSettings>(TEXT("ReturnValue")).Count, 15);
	EXPECT_EQ(Object->Total, 12);

	// The same through text, as the game program's command line gives arguments.
	FReflectedCall Text(Object, TEXT("Combine"));
	// The quotes keep the space inside the label. Scale is not set in this call, so its declared
	// default of 1 applies: 4 + 5 = 9, and Count becomes 1 + 9 = 10.
	EXPECT_TRUE(Text.SetFromText(TEXT("Settings"), TEXT("(Count=1,Label=\"a b\",Mode=Third)")));
	EXPECT_TRUE(Text.SetFromText(TEXT("Values"), TEXT("(4,5)")));
	ASSERT_TRUE(Text.Invoke());
	EXPECT_EQ(Text.GetAsText(TEXT("OutText")), FString(TEXT("a b:9")));
	EXPECT_EQ(Text.GetAsText(TEXT("ReturnValue")), FString(TEXT("(Count=10,Label=\"a b\",Mode=Third)")));

	// A wrong type or name is refused and nothing runs.
	FReflectedCall Wrong(Object, TEXT("Combine"));
	// Set returns the call itself for chaining, not a success flag, so the refusal of a string for
	// an int32 shows up when Invoke returns false.
	Wrong.Set(TEXT("Scale"), FString(TEXT("2")));
	EXPECT_FALSE(Wrong.Invoke());
	EXPECT_FALSE(FReflectedCall(Object, TEXT("NoSuchFunction")).Invoke());
}

// Checks the flags and parameter list that reflection derives from the declarations, so changing a
// signature in the test class changes what is expected here.
TEST(Reflection, FunctionTableHasFlagsAndParametersInOrder)
{
	UFunction* Combine = UReflectionTestObject::StaticClass()->FindFunctionByName(TEXT("Combine"));
	ASSERT_NE(Combine, nullptr);
	EXPECT_TRUE(Combine->HasAllFunctionFlags(FUNC_Native | FUNC_Public | FUNC_Final | FUNC_BlueprintCallable | FUNC_HasOutParms | FUNC_HasDefaults));
	const TArray<FProperty*> Params = Combine->GetParameters();
	// Four declared parameters plus the result, which is listed last under the name ReturnValue.
	ASSERT_EQ(Params.Num(), 5);
	const TCHAR* Names[] = {TEXT("Settings"), TEXT("Values"), TEXT("OutText"), TEXT("Scale"), TEXT("ReturnValue")};
	for (int32 I = 0; I < 5; ++I) EXPECT_EQ(Params[I]->GetName(), FString(Names[I]));
	// Both are references, but the const one is an input, while the non-const OutText counts as an
	// output.
	EXPECT_TRUE(Params[1]->HasAllPropertyFlags(CPF_Parm | CPF_ConstParm | CPF_ReferenceParm));
	EXPECT_TRUE(Params[2]->HasAllPropertyFlags(CPF_Parm | CPF_OutParm | CPF_ReferenceParm));
	EXPECT_TRUE(Params[4]->HasAllPropertyFlags(CPF_Parm | CPF_OutParm | CPF_ReturnParm));
	EXPECT_NE(CastField<FArrayProperty>(Params[1]), nullptr);
	EXPECT_EQ(Combine->GetReturnProperty(), Params[4]);

	UFunction* Total = UReflectionTestObject::StaticClass()->FindFunctionByName(TEXT("GetTotal"));
	EXPECT_TRUE(Total->HasAllFunctionFlags(FUNC_BlueprintPure | FUNC_Const | FUNC_BlueprintCallable));
	// GetTotal returns a value, yet a result alone does not set FUNC_HasOutParms.
	EXPECT_FALSE(Total->HasAnyFunctionFlags(FUNC_HasOutParms | FUNC_Static));
	UFunction* Positive = UReflectionTestObject::StaticClass()->FindFunctionByName(TEXT("IsPositive"));
	EXPECT_TRUE(Positive->HasAnyFunctionFlags(FUNC_Static));
	// A static function needs no instance, so the class itself is the target of the call.
	FReflectedCall Static(UReflectionTestObject::StaticClass(), TEXT("IsPositive"));
	Static.Set(TEXT("Value"), 4);
	ASSERT_TRUE(Static.Invoke());
	EXPECT_TRUE(Static.Get<bool>(TEXT("ReturnValue")));
}

TEST(Reflection, CallTakesAnEarlierResultAsItIsOrThroughItsText)
{
	UReflectionTestObject* Object = NewObject<UReflectionTestObject>();
	FReflectedCall First(Object, TEXT("Combine"));
	ASSERT_TRUE(First.SetFromText(TEXT("Settings"), TEXT("(Count=2,Label=\"clip\",Mode=Third)")));
	First.Set(TEXT("Values"), TArray<int32>{4});
	// With Values {4} and the default Scale, First leaves a Total of 4, the text "clip:4" and a
	// returned struct that still has the label "clip" and mode Third.
	ASSERT_TRUE(First.Invoke());
	const FProperty* Returned = First.GetFunction()->GetReturnProperty();
	const FProperty* Text = First.FindParameter(TEXT("OutText"));

	// The same type is copied whole; another type goes through its text, and a text the parameter cannot read
	// is refused.
	FReflectedCall Next(Object, TEXT("Combine"));
	EXPECT_TRUE(Next.SetFromValue(TEXT("Settings"), Returned, First.GetValuePtr(TEXT("ReturnValue"))));
	EXPECT_EQ(Next.Get<FTestSettings>(TEXT("Settings")).Label, FString(TEXT("clip")));
	EXPECT_EQ(Next.Get<FTestSettings>(TEXT("Settings")).Mode, ETestMode::Third);
	// Reads the 4 that First left in the object, so it has to run before Next calls Combine on the
	// same object. The int32 then enters the string parameter as the text "4".
	FReflectedCall Total(Object, TEXT("GetTotal"));
	ASSERT_TRUE(Total.Invoke());
	EXPECT_TRUE(Next.SetFromValue(TEXT("OutText"), Total.GetFunction()->GetReturnProperty(), Total.GetValuePtr(TEXT("ReturnValue"))));
	EXPECT_EQ(Next.Get<FString>(TEXT("OutText")), FString(TEXT("4")));
	EXPECT_TRUE(Next.Invoke());
	// "clip:4" does not read as an integer, so Scale refuses it.
	EXPECT_FALSE(Next.SetFromValue(TEXT("Scale"), Text, First.GetValuePtr(TEXT("OutText"))));

	// An object passes only into a parameter of its class.
	FReflectedCall Hold(Object, TEXT("Hold"));
	const FProperty* Held = Hold.FindParameter(TEXT("Object"));
	// A package is a UObject but not a UReflectionTestObject. The value is passed by address,
	// hence the local variable.
	UObject* Other = GetTransientPackage();
	EXPECT_FALSE(Hold.SetFromValue(TEXT("Object"), Held, &Other));
	// A fresh call, so the refusal above has no bearing on this one. Held serves only to describe
	// the type of the source value.
	FReflectedCall HoldObject(Object, TEXT("Hold"));
	UObject* Same = Object;
	EXPECT_TRUE(HoldObject.SetFromValue(TEXT("Object"), Held, &Same));
	ASSERT_TRUE(HoldObject.Invoke());
	EXPECT_EQ(Object->Held, Object);
}

TEST(Reflection, EnumsAndStructsKeepNamesValuesAndDefaults)
{
	UEnum* Enum = StaticEnum<ETestMode>();
	// Three declared entries plus the generated ETestMode_MAX at index 3. Third sits at index 2
	// with value 6, one after Second = 5.
	ASSERT_EQ(Enum->NumEnums(), 4);
	EXPECT_EQ(Enum->GetNameStringByIndex(1), FString(TEXT("Second")));
	EXPECT_EQ(Enum->GetValueByIndex(2), 6);
	EXPECT_EQ(Enum->GetNameStringByIndex(3), FString(TEXT("ETestMode_MAX")));
	UScriptStruct* Struct = FTestSettings::StaticStruct();
	// The reflected name drops the F prefix.
	EXPECT_EQ(Struct->GetName(), FString(TEXT("TestSettings")));
	ASSERT_EQ(Struct->GetOwnProperties().Num(), 3);
	EXPECT_TRUE(Struct->GetOwnProperties()[0]->HasSpecifier(TEXT("EditAnywhere")));
	EXPECT_TRUE(Struct->GetOwnProperties()[0]->HasAllPropertyFlags(CPF_Edit | CPF_BlueprintVisible));
}

TEST(Reflection, DynamicEventsCallBoundFunctionsWhileTheirObjectsLive)
{
	UReflectionTestObject* Source = NewObject<UReflectionTestObject>();
	UReflectionTestObject* Receiver = NewObject<UReflectionTestObject>();
	Source->OnValue.AddDynamic(Receiver, &UReflectionTestObject::ReceiveValue);
	// Binding the same object and function again adds nothing: one broadcast of 7 leaves 7, not
	// 14.
	Source->OnValue.AddDynamic(Receiver, &UReflectionTestObject::ReceiveValue);
	Source->OnValue.Broadcast(7);
	EXPECT_EQ(Receiver->Total, 7);
	// Marking does not destroy the object, and no collection runs before the last check, so
	// Receiver can still be read. The second broadcast skips it and the total stays 7.
	Receiver->MarkAsGarbage();
	Source->OnValue.Broadcast(7);
	EXPECT_EQ(Receiver->Total, 7);
	FMulticastDelegateProperty* Event = CastField<FMulticastDelegateProperty>(UReflectionTestObject::StaticClass()->FindPropertyByName(TEXT("OnValue")));
	ASSERT_NE(Event, nullptr);
	EXPECT_TRUE(Event->HasAnyPropertyFlags(CPF_BlueprintAssignable));
	ASSERT_NE(Event->GetSignatureFunction(), nullptr);
	EXPECT_EQ(Event->GetSignatureFunction()->GetParameters().Num(), 1);
}

namespace
{
// Keeps an object alive from outside the reflected object graph: the collector asks it for
// references through AddReferencedObjects for as long as the holder exists.
struct FHolder : FGCObject
{
	UObject* Object = nullptr;
	void AddReferencedObjects(FReferenceCollector& Collector) override { Collector.AddReferencedObject(Object); }
	FString GetReferencerName() const override { return TEXT("FHolder"); }
};
} // namespace

TEST(GarbageCollection, KeepsWhatIsReachableAndClearsWeakPointersToTheRest)
{
	UReflectionTestObject* Root = NewObject<UReflectionTestObject>();
	Root->AddToRoot();
	Root->Held = NewObject<UReflectionTestObject>();
	Root->HeldList.Add(NewObject<UReflectionTestObject>());
	FHolder Holder;
	Holder.Object = NewObject<UReflectionTestObject>();
	// A plain local pointer is no reference to the collector, so this object is unreachable from
	// the start.
	UReflectionTestObject* Loose = NewObject<UReflectionTestObject>();
	UReflectionTestObject* Doomed = NewObject<UReflectionTestObject>();
	// Doomed is reachable through the list, which shows that the garbage mark outweighs a live
	// reference. It lands at index 1, after the object added above.
	Root->HeldList.Add(Doomed);
	Doomed->MarkAsGarbage();

	TWeakObjectPtr<UReflectionTestObject> WeakLoose(Loose), WeakHeld(Cast<UReflectionTestObject>(Root->Held)),
		WeakHolder(Cast<UReflectionTestObject>(Holder.Object)), WeakDoomed(Doomed);
	// From here on Loose and Doomed dangle; only the weak pointers may be asked about those
	// objects.
	CollectGarbage();
	EXPECT_FALSE(WeakLoose.IsValid());
	EXPECT_TRUE(WeakHeld.IsValid());
	EXPECT_TRUE(WeakHolder.IsValid());
	EXPECT_FALSE(WeakDoomed.IsValid());
	// The reference to the object marked as garbage was cleared.
	EXPECT_EQ(Root->HeldList[1].Get(), nullptr);
	// Root itself now becomes unreachable and takes the object in Held with it, so Root must not
	// be used after the next collection. The holder is still in scope and keeps its own object.
	Root->RemoveFromRoot();
	CollectGarbage();
	EXPECT_FALSE(WeakHeld.IsValid());
	EXPECT_TRUE(WeakHolder.IsValid());
}
