/*
 * Ties a new Aligner to its platform and rptalign's tables, and points bus at the report object in
 * the same record.
 */
#include "align/aligner_record.h"

#include "align/align_tables.h"

Aligner::Aligner(Platform& p) : shell{&p, &kAlignTables, {}} { bus.report = &bus_report; }
