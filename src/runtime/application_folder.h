// The application folder: where the run unpacks the application's files and starts it from.
#pragma once

struct SetupEnv;
struct RuntimeInfo;

// Fills env.appFolder when the command line left it empty: a new folder below the temporary
// folder that the user's "tamrix.prefs" names, else the setup folder itself.
void chooseApplicationFolder(SetupEnv& env, const RuntimeInfo& info);
