-- Demonstration data: receipts, a reduction voucher and a refund voucher for the first students of
-- 24级计算机应用1班 on its fee task, so the fee windows and queries show something.

insert into fee_Income (OS_NO, InvoiceNO, UserSelfNO, TheYear, TheTerm, DepartNO, ClassNO, StudentNO, TaskNO, Remark, SumThisManNormalFee, SumReduceFee, SumFactFee, CreateMan, CreateDate, CancelID)
    select 'SK001/24090001', 'J0001', null, 2024, 1, DepartNO, ClassNO, StudentNO, 'RW001/24090001', null, 310000, 0, 310000, '系统管理员', '2024-09-02 10:00:00', 'F'
    from bs_Student where StudentNO = (select min(StudentNO) from bs_Student where ClassNO = '2024001010101');
insert into fee_IncomeDetail (OS_NO, FeeItemNO, ThisManNormalFee, BeforeReduceFee, BeforePayFee, BeforeRefundFee, ThisReduceFee, ThisFactFee)
    values ('SK001/24090001', '001', 250000, 0, 0, 0, 0, 250000);
insert into fee_IncomeDetail (OS_NO, FeeItemNO, ThisManNormalFee, BeforeReduceFee, BeforePayFee, BeforeRefundFee, ThisReduceFee, ThisFactFee)
    values ('SK001/24090001', '002', 60000, 0, 0, 0, 0, 60000);

-- A receipt voided at the desk: it no longer counts as paid.
insert into fee_Income (OS_NO, InvoiceNO, UserSelfNO, TheYear, TheTerm, DepartNO, ClassNO, StudentNO, TaskNO, Remark, SumThisManNormalFee, SumReduceFee, SumFactFee, CreateMan, CreateDate, CancelID, CancelMan, CancelDate)
    select 'SK001/24090002', 'J0002', null, 2024, 1, DepartNO, ClassNO, StudentNO, 'RW001/24090001', null, 30000, 0, 30000, '系统管理员', '2024-09-02 10:30:00', 'T', '系统管理员', '2024-09-02 11:00:00'
    from bs_Student where StudentNO = (select min(StudentNO) from bs_Student where ClassNO = '2024001010101');
insert into fee_IncomeDetail (OS_NO, FeeItemNO, ThisManNormalFee, BeforeReduceFee, BeforePayFee, BeforeRefundFee, ThisReduceFee, ThisFactFee)
    values ('SK001/24090002', '003', 30000, 0, 0, 0, 0, 30000);

-- The second student: half the boarding fee reduced (approved) and the tuition paid.
insert into fee_Reduce (OS_NO, UserSelfNO, DepartNO, ClassNO, StudentNO, TaskNO, TheYear, TheTerm, InComeOS_NO, SumReduceFee, CreateMan, CreateDate, CheckID, CheckMan, CheckDate, CancelID, Remark)
    select 'JM24090001', null, DepartNO, ClassNO, StudentNO, 'RW001/24090001', 2024, 1, null, 30000, '系统管理员', '2024-09-03 09:00:00', 'T', '系统管理员', '2024-09-03 09:30:00', 'F', '困难补助'
    from bs_Student where StudentNO = (select min(StudentNO) from bs_Student where ClassNO = '2024001010101'
        and StudentNO > (select min(StudentNO) from bs_Student where ClassNO = '2024001010101'));
insert into fee_ReduceDetail (OS_NO, FeeItemNO, NormalFee, ThisManNormalFee, ThisReduceFee, Remark)
    values ('JM24090001', '002', 60000, null, 30000, null);
insert into fee_Income (OS_NO, InvoiceNO, UserSelfNO, TheYear, TheTerm, DepartNO, ClassNO, StudentNO, TaskNO, Remark, SumThisManNormalFee, SumReduceFee, SumFactFee, CreateMan, CreateDate, CancelID)
    select 'SK001/24090003', 'J0003', null, 2024, 1, DepartNO, ClassNO, StudentNO, 'RW001/24090001', null, 250000, 0, 250000, '系统管理员', '2024-09-03 10:00:00', 'F'
    from bs_Student where StudentNO = (select min(StudentNO) from bs_Student where ClassNO = '2024001010101'
        and StudentNO > (select min(StudentNO) from bs_Student where ClassNO = '2024001010101'));
insert into fee_IncomeDetail (OS_NO, FeeItemNO, ThisManNormalFee, BeforeReduceFee, BeforePayFee, BeforeRefundFee, ThisReduceFee, ThisFactFee)
    values ('SK001/24090003', '001', 250000, 0, 0, 0, 0, 250000);

-- The first student gets part of the boarding fee back (not yet approved).
insert into fee_Refund (OS_NO, UserSelfNO, DepartNO, ClassNO, TheYear, TheTerm, TaskNO, SumRefundFee, CreateMan, CreateDate, CheckID, CancelID, Remark)
    values ('TK24090001', null, '001', '2024001010101', 2024, 1, 'RW001/24090001', 10000, '系统管理员', '2024-09-10 14:00:00', 'F', 'F', '走读退住宿费');
insert into fee_RefundDetail (OS_NO, StudentNO, FeeItemNO, ThisManNormalFee, BeforeReduceFee, ThisRefundFee)
    select 'TK24090001', StudentNO, '002', 60000, 0, 10000
    from bs_Student where StudentNO = (select min(StudentNO) from bs_Student where ClassNO = '2024001010101');
