// The program's entry: application object, single instance, splash and main window.
// This folder may use every other folder of src/.
#pragma once

int RunRidiri(int argc, char **argv);
