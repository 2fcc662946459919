-- Fees: categories, items, kinds and batches of paper receipts, charging tasks with their lines,
-- each student's due order, receipts, reduction and refund vouchers, and the template of the
-- arrears work table. Amounts are exact fen. Line tables carry a row id of their own and are
-- indexed on task, student and item, which the history sums of a student read.

create table fee_FeeRevertByStyle (
    StyleNO {CODE(10)} not null primary key,
    StyleName {TEXT(30)},
    Remark {TEXT(50)}
);
insert into fee_FeeRevertByStyle (StyleNO, StyleName) values ('001', '行政事业性收费');
insert into fee_FeeRevertByStyle (StyleNO, StyleName) values ('002', '非行政事业性收费');

create table fee_FeeItem (
    ItemNO {CODE(15)} not null primary key,
    ItemName {TEXT(50)},
    StyleNO {CODE(10)},
    Remark {TEXT(50)},
    IsEnabled integer
);

create table fee_TicketStyle (
    TicketStyleCode {CODE(10)} not null primary key,
    TicketStyleName {TEXT(50)},
    Remark {TEXT(50)}
);

-- StartCode, EndCode and NowCode are kept by the database: StartCode is the first number (the list
-- sorts on it), EndCode the number after the last one, NowCode the number the next draw hands out,
-- held at EndCode once the batch is used up. So EndCode equals NowCode exactly when nothing is left.
create table fee_TicketStore (
    TicketNO {CODE(20)} not null primary key,
    TicketStyleCode {CODE(10)},
    HeadChar {TEXT(15)},
    StartNum integer,
    EndNum integer,
    NextWillUseNum integer,
    WholeLen integer,
    IsPublicID {CODE(1)},
    PowerByUserID {CODE(15)},
    GetTicketMan {TEXT(15)},
    CreateMan {TEXT(15)},
    CreateDate {DATETIME},
    StopUseID {CODE(1)},
    Remark {TEXT(50)},
    StartCode integer generated always as (StartNum) stored,
    EndCode integer generated always as (EndNum + 1) stored,
    NowCode integer generated always as (
        case when (case when NextWillUseNum > 0 then NextWillUseNum else StartNum end) > EndNum
             then EndNum + 1
             else (case when NextWillUseNum > 0 then NextWillUseNum else StartNum end) end) stored
);

create table fee_Task (
    TaskNO {CODE(20)} not null primary key,
    UserSelfNO {TEXT(20)},
    TaskName {TEXT(50)},
    TheYear integer,
    TheTerm integer,
    GetFeeRangeID integer,
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    SumFee {MONEY},
    Remark {TEXT(255)},
    CreateMan {TEXT(15)},
    CreateDate {DATETIME},
    CheckMan {TEXT(15)},
    CheckDate {DATETIME},
    CheckID {CODE(1)},
    CreatedDueID {CODE(1)}
);
create index ix_fee_Task_Class on fee_Task (ClassNO);
create index ix_fee_Task_Depart on fee_Task (DepartNO);

create table fee_TaskDetail (
    RowID {IDENTITY},
    TaskNO {CODE(20)},
    FeeItemNO {CODE(15)},
    NormalFee {MONEY},
    Remark {TEXT(50)}
);
create index ix_fee_TaskDetail_Task on fee_TaskDetail (TaskNO);
create index ix_fee_TaskDetail_Item on fee_TaskDetail (FeeItemNO);

create table fee_DueOrder (
    TaskNO {CODE(20)} not null,
    StudentNO {CODE(15)} not null,
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    TheYear integer,
    TheTerm integer,
    SumThisManNormalFee {MONEY},
    CreateMan {TEXT(15)},
    CreateDate {DATETIME},
    CheckMan {TEXT(15)},
    CheckDate {DATETIME},
    CheckID {CODE(1)},
    Remark {TEXT(50)},
    primary key (TaskNO, StudentNO)
);
create index ix_fee_DueOrder_Student on fee_DueOrder (StudentNO);

create table fee_DueOrderDetail (
    RowID {IDENTITY},
    IndexNO integer,
    TaskNO {CODE(20)},
    StudentNO {CODE(15)},
    FeeItemNO {CODE(15)},
    NormalFee {MONEY},
    ThisManNormalFee {MONEY},
    Remark {TEXT(50)}
);
create index ix_fee_DueOrderDetail_Task on fee_DueOrderDetail (TaskNO, StudentNO);
create index ix_fee_DueOrderDetail_Student on fee_DueOrderDetail (StudentNO);
create index ix_fee_DueOrderDetail_Item on fee_DueOrderDetail (FeeItemNO);

create table fee_Income (
    OS_NO {CODE(15)} not null primary key,
    InvoiceNO {CODE(20)},
    UserSelfNO {TEXT(20)},
    TheYear integer,
    TheTerm integer,
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    StudentNO {CODE(15)},
    TaskNO {CODE(20)},
    IsPrinted integer,
    Remark {TEXT(255)},
    SumThisManNormalFee {MONEY},
    SumReduceFee {MONEY},
    SumFactFee {MONEY},
    CreateMan {TEXT(15)},
    CreateDate {DATETIME},
    CheckMan {TEXT(15)},
    CheckDate {DATETIME},
    CheckID {CODE(1)},
    CancelID {CODE(1)},
    CancelMan {TEXT(15)},
    CancelDate {DATETIME}
);
create index ix_fee_Income_Task on fee_Income (TaskNO, StudentNO);
create index ix_fee_Income_Student on fee_Income (StudentNO);
create index ix_fee_Income_Invoice on fee_Income (InvoiceNO);

create table fee_IncomeDetail (
    RowID {IDENTITY},
    OS_NO {CODE(15)},
    FeeItemNO {CODE(15)},
    NormalFee {MONEY},
    ThisManNormalFee {MONEY},
    BeforeReduceFee {MONEY},
    BeforePayFee {MONEY},
    BeforeRefundFee {MONEY},
    ThisReduceFee {MONEY},
    ThisFactFee {MONEY},
    Remark {TEXT(50)}
);
create index ix_fee_IncomeDetail_Doc on fee_IncomeDetail (OS_NO, FeeItemNO);
create index ix_fee_IncomeDetail_Item on fee_IncomeDetail (FeeItemNO);

create table fee_Reduce (
    OS_NO {CODE(15)} not null primary key,
    UserSelfNO {TEXT(20)},
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    StudentNO {CODE(15)},
    TaskNO {CODE(20)},
    TheYear integer,
    TheTerm integer,
    InComeOS_NO {CODE(15)},
    SumReduceFee {MONEY},
    CreateMan {TEXT(15)},
    CreateDate {DATETIME},
    CheckID {CODE(1)},
    CheckMan {TEXT(15)},
    CheckDate {DATETIME},
    CancelID {CODE(1)},
    CancelMan {TEXT(15)},
    CancelDate {DATETIME},
    Remark {TEXT(50)}
);
create index ix_fee_Reduce_Task on fee_Reduce (TaskNO, StudentNO);
create index ix_fee_Reduce_Student on fee_Reduce (StudentNO);
create index ix_fee_Reduce_Income on fee_Reduce (InComeOS_NO);

create table fee_ReduceDetail (
    RowID {IDENTITY},
    OS_NO {CODE(15)},
    FeeItemNO {CODE(15)},
    NormalFee {MONEY},
    ThisManNormalFee {MONEY},
    ThisReduceFee {MONEY},
    Remark {TEXT(50)}
);
create index ix_fee_ReduceDetail_Doc on fee_ReduceDetail (OS_NO, FeeItemNO);
create index ix_fee_ReduceDetail_Item on fee_ReduceDetail (FeeItemNO);

create table fee_Refund (
    OS_NO {CODE(15)} not null primary key,
    UserSelfNO {TEXT(20)},
    DepartNO {CODE(3)},
    ClassNO {CODE(15)},
    TheYear integer,
    TheTerm integer,
    TaskNO {CODE(20)},
    SumRefundFee {MONEY},
    CreateMan {TEXT(15)},
    CreateDate {DATETIME},
    CheckID {CODE(1)},
    CheckMan {TEXT(15)},
    CheckDate {DATETIME},
    CancelID {CODE(1)},
    Remark {TEXT(50)}
);
create index ix_fee_Refund_Task on fee_Refund (TaskNO);

create table fee_RefundDetail (
    RowID {IDENTITY},
    OS_NO {CODE(15)},
    StudentNO {CODE(15)},
    FeeItemNO {CODE(15)},
    NormalFee {MONEY},
    ThisManNormalFee {MONEY},
    BeforeReduceFee {MONEY},
    BeforeFactFee {MONEY},
    BeforeRefundFee {MONEY},
    ThisRefundFee {MONEY},
    GetFeeOS_NO {CODE(15)},
    GetFeeUserSelfNO {TEXT(20)},
    BedRoomFeeID {CODE(1)},
    Remark {TEXT(50)}
);
create index ix_fee_RefundDetail_Doc on fee_RefundDetail (OS_NO, StudentNO, FeeItemNO);
create index ix_fee_RefundDetail_Student on fee_RefundDetail (StudentNO, FeeItemNO);

create table Mod_FeeSeekArrearDetail (
    DepartNO {CODE(3)},
    DepartName {TEXT(50)},
    ClassNO {CODE(15)},
    StudentNO {CODE(15)},
    StudentName {TEXT(15)},
    TaskNO {CODE(20)},
    TaskName {TEXT(50)},
    TheYear integer,
    TheTerm integer,
    FeeItemNO {CODE(15)},
    FeeItemName {TEXT(50)},
    ThisManNormalFee {MONEY},
    ThisReduceFee {MONEY},
    ThisFactFee {MONEY},
    ThisRefundFee {MONEY},
    ThisArrearFee {MONEY},
    Remark {TEXT(50)}
);
