program echo
  implicit none
  character(len=200) :: text200
  character(len=1000) :: text1000
  integer :: u
  open(newunit=u, file='log.txt', status='replace')
  ! ask_int
  write(u,*) ' Nrun'
  write(u,*) 3
  write(u,'(a)') '---'
  ! answer_int
  write(u,*) 'space-time (1) or time (0)', 1
  write(u,'(a)') '---'
  ! answer_real_free
  write(u,*) 'mag0', 2.5
  write(u,'(a)') '---'
  ! answer_real f10.1
  write(u,'(a12 f10.1)') 'mag0', 3.0
  write(u,'(a)') '---'
  ! answer_real g15.4
  write(u,'(a12 g15.4)') 'mu', 0.02
  write(u,'(a)') '---'
  ! answer_real with fix_p
  write(u,'(a12 g15.4)') 'p', 1.000001
  write(u,'(a)') '---'
  ! ask_text
  text200 = 'catalog.txt'
  write(u,*) ' ENTER CATALOG FILE NAME'
  write(u,*) text200
  write(u,'(a)') '---'
  ! answer_text 200
  text200 = 'grid.txt'
  write(u,'(a30 a200)') 'BACKGROUND GRID FILE:      ', text200
  write(u,'(a)') '---'
  ! answer_text 1000, label longer than 30
  text1000 = 'grid.txt'
  write(u,'(a30 a200)') 'BACKGROUND INPUT SPATIAL GRID FILE', text1000
  write(u,'(a)') '---'
  ! answer_time_params (p answered 1 echoed as 1)
  write(u,'(a12 g15.4)') 'mu', 0.5
  write(u,'(a12 g15.4)') 'k', 0.02
  write(u,'(a12 g15.4)') 'p', 1.0
  write(u,'(a12 g15.4)') 'c', 0.01
  write(u,'(a12 g15.4)') 'alpha', 1.5
  write(u,'(a)') '---'
  ! answer_space_params (q answered 1 echoed as 1.001)
  write(u,'(a12 g15.4)') 'd', 0.9
  write(u,'(a12 g15.4)') 'q', 1.001
  write(u,'(a12 g15.4)') 'gamma', 0.6
  write(u,'(a)') '---'
  ! ask_date with the time
  write(u,*) 'Enter tstart'
  write(u,*) 2000, 2, 1, 12, 0, 0.0, 31.5
  write(u,'(a)') '---'
  ! ask_date without the time
  write(u,*) 'Enter tend'
  write(u,*) 2000, 2, 1, 12, 0, 30.25
  write(u,'(a)') '---'
  ! ask_date_then_convert, day 0 echoed as answered
  write(u,*) 'enter the starting time of learning period'
  write(u,*) 2001, 3, 0, 6, 30, 15.0
  close(u)
end program
