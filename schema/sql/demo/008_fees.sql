-- Demonstration data: fee items of the two reserved categories, a kind and a batch of paper
-- receipts, and an approved fee task of class 24级计算机应用1班 with the due orders of its students.

insert into fee_FeeItem (ItemNO, ItemName, StyleNO, Remark, IsEnabled) values ('001', '学费', '001', null, 1);
insert into fee_FeeItem (ItemNO, ItemName, StyleNO, Remark, IsEnabled) values ('002', '住宿费', '001', null, 1);
insert into fee_FeeItem (ItemNO, ItemName, StyleNO, Remark, IsEnabled) values ('003', '教材费', '002', '代收代付', 1);
insert into fee_FeeItem (ItemNO, ItemName, StyleNO, Remark, IsEnabled) values ('004', '保险费', '002', '代收代付', 1);

insert into fee_TicketStyle (TicketStyleCode, TicketStyleName, Remark) values ('01', '行政事业性收费收据', null);
insert into fee_TicketStore (TicketNO, TicketStyleCode, HeadChar, StartNum, EndNum, NextWillUseNum, WholeLen, IsPublicID, PowerByUserID, GetTicketMan, CreateMan, CreateDate, StopUseID, Remark) values ('J2024-01', '01', 'J', 1, 99, null, 4, 'T', null, '财务室', '系统管理员', '2024-09-01 00:00:00', 'F', '第一本收据');

insert into fee_Task (TaskNO, UserSelfNO, TaskName, TheYear, TheTerm, GetFeeRangeID, DepartNO, ClassNO, SumFee, Remark, CreateMan, CreateDate, CheckMan, CheckDate, CheckID, CreatedDueID) values ('RW001/24090001', null, '2024001010101班2024年第1学期收费标准', 2024, 1, 1, '001', '2024001010101', 350000, null, '系统管理员', '2024-09-01 08:00:00', '系统管理员', '2024-09-01 09:00:00', 'T', 'T');
insert into fee_TaskDetail (TaskNO, FeeItemNO, NormalFee, Remark) values ('RW001/24090001', '001', 250000, null);
insert into fee_TaskDetail (TaskNO, FeeItemNO, NormalFee, Remark) values ('RW001/24090001', '002', 60000, null);
insert into fee_TaskDetail (TaskNO, FeeItemNO, NormalFee, Remark) values ('RW001/24090001', '003', 30000, null);
insert into fee_TaskDetail (TaskNO, FeeItemNO, NormalFee, Remark) values ('RW001/24090001', '004', 10000, null);

insert into fee_DueOrder (TaskNO, StudentNO, DepartNO, ClassNO, TheYear, TheTerm, SumThisManNormalFee, CreateMan, CreateDate, CheckID)
    select 'RW001/24090001', StudentNO, DepartNO, ClassNO, 2024, 1, 350000, '系统管理员', '2024-09-01 09:30:00', 'F'
    from bs_Student where ClassNO = '2024001010101';
insert into fee_DueOrderDetail (IndexNO, TaskNO, StudentNO, FeeItemNO, NormalFee, ThisManNormalFee)
    select 1, 'RW001/24090001', StudentNO, '001', 250000, 250000 from bs_Student where ClassNO = '2024001010101';
insert into fee_DueOrderDetail (IndexNO, TaskNO, StudentNO, FeeItemNO, NormalFee, ThisManNormalFee)
    select 2, 'RW001/24090001', StudentNO, '002', 60000, 60000 from bs_Student where ClassNO = '2024001010101';
insert into fee_DueOrderDetail (IndexNO, TaskNO, StudentNO, FeeItemNO, NormalFee, ThisManNormalFee)
    select 3, 'RW001/24090001', StudentNO, '003', 30000, 30000 from bs_Student where ClassNO = '2024001010101';
insert into fee_DueOrderDetail (IndexNO, TaskNO, StudentNO, FeeItemNO, NormalFee, ThisManNormalFee)
    select 4, 'RW001/24090001', StudentNO, '004', 10000, 10000 from bs_Student where ClassNO = '2024001010101';
