// Reaches a member that a class keeps to itself, from a test, without the class naming the test.
//
//   ZORVA_PRIVATE_MEMBER(FEncoderWidth, FRuntimeVideoEncoder, Width, int32);
//   int32 W = Encoder.*Member(FEncoderWidth());
//
// A pointer to a private member may be named in the arguments of an explicit instantiation; the instantiated
// class hands it out through a friend function found by its tag.
#pragma once

template <typename Tag, typename Tag::Type Pointer>
struct TPrivateMemberOf
{
	friend constexpr typename Tag::Type Member(Tag) { return Pointer; }
};

// Declares Tag for Class::Name of type Type (a data member's type, or a member function's signature such as
// bool() const) and instantiates its accessor.
#define ZORVA_PRIVATE_MEMBER(Tag, Class, Name, ...) \
	struct Tag \
	{ \
		using MemberType = __VA_ARGS__; \
		using Type = MemberType Class::*; \
		friend constexpr Type Member(Tag); \
	}; \
	template struct TPrivateMemberOf<Tag, &Class::Name>
