#pragma once
// The frame's features, each with its command class, registered in the frame's command table
// one by one. The program builds one beside its frame, and so does every test that runs the
// frame's commands; it outlives no frame and leaves the table empty when it goes.

#include "app/connection/ConnectionCommands.h"
#include "app/document/DocumentCommands.h"
#include "app/frame/GroupClearCommands.h"
#include "app/frame/WindowCommands.h"
#include "app/help/HelpCommands.h"
#include "app/iec61850/Iec61850Commands.h"
#include "app/library/LibraryCommands.h"
#include "app/offline/OfflineCommands.h"
#include "app/plugins/PluginCommands.h"
#include "app/records/RecordPlayerCommands.h"
#include "app/records/RecordCommands.h"
#include "app/service/LanguageCommands.h"
#include "app/service/ServiceCommands.h"
#include "app/writing/WriteCompareCommands.h"
#include "app/xrio/XRioFrameCommands.h"
// Maintenance
#include "app/maintenance/MaintenanceCommands.h"

#include "app/service/FontConverterCommands.h"

class CMainFrame;

class CFrameFeatures {
public:
    explicit CFrameFeatures(CMainFrame& frame);
    ~CFrameFeatures();
    CFrameFeatures(const CFrameFeatures&) = delete;
    CFrameFeatures& operator=(const CFrameFeatures&) = delete;

    CWindowCommands window;
    CGroupClearCommands groupClearing;
    CHelpCommands help;
    CDocumentCommands document;
    CLibraryCommands library;
    CConnectionCommands connection;
    CWriteCompareCommands writing;
    CServiceCommands service;
    CLanguageCommands language;
    CIec61850Commands iec61850;
    CPluginCommands plugins;
    CXRioFrameCommands xrio;
    CRecordPlayerCommands recordPlayer;
    COfflineCommands offline;
    CRecordCommands records;

    CFontConverterCommands fontConverter;
    // Maintenance
    CMaintenanceCommands maintenance;

private:
    CMainFrame& m_frame;
};
