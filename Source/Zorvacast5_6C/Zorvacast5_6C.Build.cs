using UnrealBuildTool;

public class Zorvacast5_6C : ModuleRules
{
	public Zorvacast5_6C(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;

		PublicDependencyModuleNames.AddRange(new string[] { "Core", "CoreUObject", "Engine", "MediaAssets", "CinematicCamera" });

		if (Target.Platform == UnrealTargetPlatform.Win64)
		{
			PublicSystemLibraries.AddRange(new string[] { "mfplat.lib", "mf.lib", "mfreadwrite.lib", "mfuuid.lib", "ole32.lib", "comdlg32.lib" });
			PublicDelayLoadDLLs.AddRange(new string[] { "MFPlat.DLL", "MF.dll", "MFReadWrite.dll" });
		}
	}
}
