// TMap and TSet: hashed containers that keep insertion order when iterated, as the engine's do
// until an element is removed.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Templates/TypeHash.h"

#include <list>
#include <unordered_map>

// Stores pairs in a linked list that fixes the iteration order, and finds them through a hash
// index from key to list position. Each insertion or removal must change both, which FindOrAdd,
// Remove and Empty do; the other calls build on them. List nodes do not move, so pointers and
// references to a value stay valid until its pair is removed. TSet is a thin layer over the same
// map that uses only the keys.
template <typename KeyType, typename ValueType>
struct TPair
{
	KeyType Key;
	ValueType Value;
	TPair() = default;
	TPair(const KeyType& InKey, const ValueType& InValue) : Key(InKey), Value(InValue) {}
	TPair(KeyType&& InKey, ValueType&& InValue) : Key(MoveTemp(InKey)), Value(MoveTemp(InValue)) {}
	bool operator==(const TPair& O) const { return Key == O.Key && Value == O.Value; }
};

// Lets the standard hash table use the engine's GetTypeHash overloads. A key type needs one as
// well as ==, and equal keys must give equal hashes.
template <typename KeyType>
struct TEngineHasher
{
	size_t operator()(const KeyType& Key) const { return GetTypeHash(Key); }
};

template <typename KeyType, typename ValueType>
class TMap
{
public:
	using ElementType = TPair<KeyType, ValueType>;

	TMap() = default;
	// Pairs are added one by one because the index holds iterators into its own list; a copied
	// index would point into Other.
	TMap(const TMap& Other) { for (const ElementType& Pair : Other) Add(Pair.Key, Pair.Value); }
	// Moving a list keeps its iterators valid, so the moved index still matches the moved pairs.
	TMap(TMap&&) noexcept = default;
	TMap& operator=(const TMap& Other)
	{
		if (this != &Other)
		{
			Empty();
			for (const ElementType& Pair : Other) Add(Pair.Key, Pair.Value);
		}
		return *this;
	}
	TMap& operator=(TMap&&) noexcept = default;

	int32 Num() const { return static_cast<int32>(Pairs.size()); }
	bool IsEmpty() const { return Pairs.empty(); }
	void Empty() { Index.clear(); Pairs.clear(); }
	void Reset() { Empty(); }

	// An existing key gets the new value but keeps its place in the iteration order.
	ValueType& Add(const KeyType& Key, const ValueType& Value)
	{
		ValueType& Slot = FindOrAdd(Key);
		Slot = Value;
		return Slot;
	}
	ValueType& Add(const KeyType& Key, ValueType&& Value)
	{
		ValueType& Slot = FindOrAdd(Key);
		Slot = MoveTemp(Value);
		return Slot;
	}
	ValueType& Add(const KeyType& Key) { return FindOrAdd(Key); }
	template <typename... ArgsType>
	ValueType& Emplace(const KeyType& Key, ArgsType&&... Args) { return Add(Key, ValueType(std::forward<ArgsType>(Args)...)); }
	ValueType& FindOrAdd(const KeyType& Key)
	{
		auto Found = Index.find(Key);
		if (Found != Index.end()) return Found->second->Value;
		// The value is default-constructed first, so ValueType needs a default constructor even
		// when Add assigns to it right away.
		Pairs.push_back(ElementType(Key, ValueType()));
		auto Last = std::prev(Pairs.end());
		Index.emplace(Key, Last);
		return Last->Value;
	}
	ValueType* Find(const KeyType& Key)
	{
		auto Found = Index.find(Key);
		return Found == Index.end() ? nullptr : &Found->second->Value;
	}
	const ValueType* Find(const KeyType& Key) const
	{
		auto Found = Index.find(Key);
		return Found == Index.end() ? nullptr : &Found->second->Value;
	}
	// Returns a copy, or a default-made value when the key is absent, so a caller cannot tell a
	// missing key from a stored default.
	ValueType FindRef(const KeyType& Key) const
	{
		const ValueType* Found = Find(Key);
		return Found ? *Found : ValueType();
	}
	ValueType& FindChecked(const KeyType& Key) { ValueType* V = Find(Key); check(V); return *V; }
	const ValueType& FindChecked(const KeyType& Key) const { const ValueType* V = Find(Key); check(V); return *V; }
	ValueType& operator[](const KeyType& Key) { return FindChecked(Key); }
	const ValueType& operator[](const KeyType& Key) const { return FindChecked(Key); }
	bool Contains(const KeyType& Key) const { return Index.count(Key) != 0; }
	int32 Remove(const KeyType& Key)
	{
		auto Found = Index.find(Key);
		if (Found == Index.end()) return 0;
		// The pair goes first, as its position is read from the index entry. Erasing that entry by
		// iterator avoids using Key again, which may refer to the pair just freed.
		Pairs.erase(Found->second);
		Index.erase(Found);
		return 1;
	}
	// OutValue is left untouched when the key is absent.
	bool RemoveAndCopyValue(const KeyType& Key, ValueType& OutValue)
	{
		ValueType* V = Find(Key);
		if (!V) return false;
		OutValue = MoveTemp(*V);
		Remove(Key);
		return true;
	}
	int32 GetKeys(TArray<KeyType>& OutKeys) const
	{
		OutKeys.Reset();
		for (const ElementType& Pair : Pairs) OutKeys.Add(Pair.Key);
		return OutKeys.Num();
	}

	// Do not change Key through these iterators: the index keeps its own copy and would still look
	// up the old one.
	auto begin() { return Pairs.begin(); }
	auto end() { return Pairs.end(); }
	auto begin() const { return Pairs.begin(); }
	auto end() const { return Pairs.end(); }

private:
	std::list<ElementType> Pairs;
	std::unordered_map<KeyType, typename std::list<ElementType>::iterator, TEngineHasher<KeyType>> Index;
};

template <typename ElementType>
class TSet
{
public:
	TSet() = default;
	TSet(std::initializer_list<ElementType> Init) { for (const ElementType& E : Init) Add(E); }
	int32 Num() const { return Map.Num(); }
	bool IsEmpty() const { return Map.IsEmpty(); }
	void Empty() { Map.Empty(); }
	void Reset() { Map.Empty(); }
	void Add(const ElementType& Element, bool* bIsAlreadyInSet = nullptr)
	{
		// Must be read before FindOrAdd, after which the element is always present.
		if (bIsAlreadyInSet) *bIsAlreadyInSet = Map.Contains(Element);
		Map.FindOrAdd(Element);
	}
	bool Contains(const ElementType& Element) const { return Map.Contains(Element); }
	const ElementType* Find(const ElementType& Element) const { return Map.Contains(Element) ? &Element : nullptr; }
	int32 Remove(const ElementType& Element) { return Map.Remove(Element); }
	TArray<ElementType> Array() const
	{
		TArray<ElementType> Result;
		for (const auto& Pair : Map) Result.Add(Pair.Key);
		return Result;
	}

	struct FIterator
	{
		typename TMap<ElementType, uint8>::ElementType const* Dummy = nullptr;
	};
	// Shows only the key of each pair and as const, so the elements of a set cannot be changed
	// while iterating.
	class ConstIterator
	{
	public:
		using Inner = decltype(std::declval<const TMap<ElementType, uint8>&>().begin());
		explicit ConstIterator(Inner In) : It(In) {}
		const ElementType& operator*() const { return It->Key; }
		ConstIterator& operator++() { ++It; return *this; }
		bool operator!=(const ConstIterator& O) const { return It != O.It; }
	private:
		Inner It;
	};
	ConstIterator begin() const { return ConstIterator(Map.begin()); }
	ConstIterator end() const { return ConstIterator(Map.end()); }

private:
	// The uint8 value is only a placeholder; membership is decided by the key alone.
	TMap<ElementType, uint8> Map;
};
