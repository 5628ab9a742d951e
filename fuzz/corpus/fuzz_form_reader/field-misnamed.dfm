object FuzzForm: TFuzzFieldsForm
  object Label1: TLabel
    Caption = 'Label1'
  end
  object PickChar1: TPickChar
    OnClick = PickCharClick
  end
  object PickChar2: TPickChar
  end
  object ChekBox1: TCheckBox
  end
end
