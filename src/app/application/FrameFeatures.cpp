/*
 * Builds the frame's command objects and enters each one in the frame's command table, then
 * empties that table on destruction. The frame must outlive this object, because the destructor
 * still uses it.
 */
#include "app/application/FrameFeatures.h"

#include "app/frame/MainFrame.h"

// Members are built in their declaration order, not in the order of this list. The IEC 61850
// commands receive `writing`, so it must stay declared before them.
CFrameFeatures::CFrameFeatures(CMainFrame& frame)
    : window(frame), groupClearing(frame), help(frame), document(frame), library(frame), connection(frame), writing(frame), service(frame), language(frame),
      iec61850(frame, writing), plugins(frame), xrio(frame), recordPlayer(frame), offline(frame),
      records(frame), fontConverter(frame),
      // Maintenance
      maintenance(frame),
      m_frame(frame)
{
    CFrameCommandHandlers& handlers = frame.Commands();
    RegisterWindowCommands(handlers, window);
    RegisterGroupClearCommands(handlers, groupClearing);
    RegisterHelpCommands(handlers, help);
    RegisterDocumentCommands(handlers, document);
    RegisterLibraryCommands(handlers, library);
    RegisterConnectionCommands(handlers, connection);
    RegisterWriteCompareCommands(handlers, writing);
    RegisterServiceCommands(handlers, service);
    RegisterLanguageCommands(handlers, language);
    RegisterIec61850Commands(handlers, iec61850);
    RegisterPluginCommands(handlers, plugins);
    RegisterXRioCommands(handlers, xrio);
    RegisterRecordPlayerCommands(handlers, recordPlayer);
    RegisterOfflineCommands(handlers, offline);

    RegisterFontConverterCommands(handlers, fontConverter);
    RegisterRecordCommands(handlers, records);
    // Maintenance
    RegisterMaintenanceCommands(handlers, maintenance);
}

CFrameFeatures::~CFrameFeatures()
{
    // The destructor's body runs before the members are destroyed, so the table is emptied while
    // the command objects still exist.
    m_frame.Commands().Clear();
}
