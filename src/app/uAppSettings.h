#pragma once
// The settings store: the process-wide record, the encodings of its values and the reading and
// writing of its file.
#include "app/uSettingConversions.h"
#include "app/uSettingsReader.h"
#include "app/uSettingsRecord.h"
#include "app/uSettingsWriter.h"
