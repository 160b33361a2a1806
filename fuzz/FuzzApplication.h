#pragma once
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What the fuzz programs share: the Qt application the readers expect (offscreen, no log), and
// the fuzzer's bytes as Qt types.
namespace FuzzApplication {

// Makes the application object once; call from LLVMFuzzerInitialize.
void Start(int *AArgc, char ***AArgv);

// The bytes without a copy; valid while the fuzzer's buffer is.
QByteArray Bytes(const uint8_t *AData, size_t ASize);

// Stops the run with a report when an expectation about the reader fails.
void Expect(bool ACondition, const char *AWhat);

} // namespace FuzzApplication
