#pragma once

// A shown activity list without a window: the list's logic runs as it does on screen.
#include "activity/ActivityProgressBar.h"
#include "activity/Taskloom_ActivityList.h"
#include "activity/Taskloom_ActivityListItem.h"
#include "platform/JobTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

class ActivityListTest : public ::testing::Test
{
protected:
    using RowPointer = Taskloom_ActivityList::RowPointer;

    void SetUp() override { mList = MakeShownList(QSize(500, 133)); }

    static std::unique_ptr<Taskloom_ActivityList> MakeShownList(QSize size)
    {
        auto list = std::make_unique<Taskloom_ActivityList>();
        list->SetRealized(true);
        list->SetListSize(size);
        list->Event_Open();
        return list;
    }

    // A new row of the list, once the list has adopted it.
    RowPointer AddRow(const QString& label = QStringLiteral("Job"))
    {
        RowPointer row = Taskloom_ActivityListItem::Create(mList.get());
        row->SetCancelable(true);
        row->SetLabel(label);
        EXPECT_TRUE(JobTestSupport::RunUntil([&] { return mList->ProcessItems().contains(row); }));
        return row;
    }

    // Runs the event loop until no refresh is due any more.
    void Settle()
    {
        JobTestSupport::RunUntil([&] { return !mList->IsRefreshArmed(); });
    }

    // Ends a row as finished and lets the list take the end in.
    void FinishRow(const RowPointer& row)
    {
        row->DoFinish();
        JobTestSupport::RunUntil([&] { return !row->myProgressBar; });
    }

    QList<int> Tops() const
    {
        QList<int> tops;
        for (const RowPointer& row : mList->ProcessItems())
            tops << row->Top();
        return tops;
    }

    std::unique_ptr<Taskloom_ActivityList> mList;
};
