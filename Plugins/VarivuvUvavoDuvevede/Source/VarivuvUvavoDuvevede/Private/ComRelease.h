// Releases a COM reference held in a pointer and clears the pointer; nothing when it is already null.
#pragma once

template <typename T>
void SafeRelease(T*& Object)
{
	if (Object)
	{
		Object->Release();
		Object = nullptr;
	}
}
