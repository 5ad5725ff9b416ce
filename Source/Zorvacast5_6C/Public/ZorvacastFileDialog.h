// Picking a media file with the system's open-file dialog, and showing a folder in the file explorer.
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "ZorvacastFileDialog.generated.h"

UCLASS()
class ZORVACAST5_6C_API UZorvacastFileDialog : public UBlueprintFunctionLibrary
{
	GENERATED_BODY()

public:
	// True when the folder exists and was handed to the file explorer. A relative path is taken below the
	// executable's folder; a file is not a folder.
	UFUNCTION(BlueprintCallable, Category = "Zorvacast|Files")
	static bool OpenFolder(const FString& FolderPath);

	// Shows the open-file dialog with the image and video filters, blocking the game thread until it closes.
	// True when the user chose a file: FilePath then holds its full path as the dialog gave it. FilePath is
	// emptied first, so it is empty on cancel and on failure.
	UFUNCTION(BlueprintCallable, Category = "Zorvacast|Files")
	static bool OpenMediaFileDialog(FString& FilePath);
};
