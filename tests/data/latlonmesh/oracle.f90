! Independent oracle of the latlonmesh end-to-end test: the expected files are this program's output.
program oracle
  implicit none
  real :: step, xlatmin, xlatmax, xlonmin, xlonmax, x, y
  open(27, file='logG.txt', status='unknown')
  open(4, file='input_GRID.txt', status='old')
  open(7, file='GRID_BACK.txt', status='unknown')
  write(27,*) 'step cell'
  read(4,*) step
  write(27,*) step
  write(27,*) 'xlatmin,xlatmax,xlonmin,xlonmax'
  read(4,*) xlatmin, xlatmax, xlonmin, xlonmax
  write(27,*) xlatmin, xlatmax, xlonmin, xlonmax
  x = xlonmin + 0.5d0*step
  do
    y = xlatmin + 0.5d0*step
    do
      write(7,'(2f15.5)') y, x
      y = y + step
      if (.not. (y <= xlatmax)) exit
    end do
    x = x + step
    if (.not. (x <= xlonmax)) exit
  end do
  close(7)
end program oracle
