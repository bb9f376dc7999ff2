#pragma once
// The Open dialog of the command Configure with SCD/CID/IID file.

#include <string>

class QWidget;

// Lets the user pick an SCL file: 0 with its path (UTF-8) in `path`, -1 for Cancel.
int BrowseSclFile(std::string& path, QWidget* parent = nullptr);
